/*
 * Tests the reader, writer and validator for Debian interfaces files, and the InterfacesParser
 * built on them. ReadInterfaces turns text into a property tree and WriteInterfaces writes it back
 * in a fixed layout; ValidateInterfaces checks a tree, and InterfacesParser::Commit refuses to
 * write one that fails. GetInterfaces turns the tree's IPv4 stanzas into NetworkInterface records,
 * while SetInterface and Erase edit the tree. Wherever a file is written, ExpectIfqueryReads has
 * Debian's ifquery read it back, so the layout is checked by a separate reader and not only
 * against expected text.
 */
#include <halvoran/platformconfiguration/InterfacesParser.h>

#include <halvoran/platformconfiguration/Exception.h>

#include "HostTesting.h"
#include "testing/TempDirTest.h"

#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>

namespace {

namespace pc = Halvoran::PlatformConfiguration;
using host_testing::ExpectIfqueryReads;

// Reads and then writes with no validation, so shapes that Commit refuses still round-trip.
std::string RoundTrip(std::string const& text)
{
    std::istringstream input(text);
    auto const tree = pc::ReadInterfaces(input);
    std::ostringstream output;
    pc::WriteInterfaces(output, tree);
    return output.str();
}

pc::NetworkInterface Static(std::string const& name, bool connected, std::string const& gateway)
{
    pc::NetworkInterface record;
    record.name = name;
    record.key = name;
    record.ipv4.address = pc::IpAddress("10.0.0.140");
    record.ipv4.netmask = pc::IpAddress("255.255.255.0");
    record.ipv4.gateway = pc::IpAddress(gateway);
    record.mtu = 1500;
    record.connected = connected;
    return record;
}

// The written stanza carries this MTU in a post-up ifconfig line rather than in an mtu option.
pc::NetworkInterface Dhcp(std::string const& name)
{
    pc::NetworkInterface record;
    record.name = name;
    record.key = name;
    record.ipv4.dhcp = true;
    record.mtu = 1500;
    record.connected = true;
    return record;
}


class InterfacesParserTest : public testing_support::TempDirTest {
protected:
    std::string Read(std::string const& name) { return ReadFile(Dir() / name); }
    // Counts the folder's entries, so a temporary file left behind by Commit shows up as a second
    // one.
    std::size_t FilesInDir() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(Dir()), {}));
    }
};

TEST_F(InterfacesParserTest, RoundTripsNormaliseTheLayout)
{
    struct Case {
        char const* name;
        std::string input;
        std::string output;
        // What ifquery must list from the written file; unset: the tree does
        // not validate, so no file is written.
        std::optional<std::vector<std::string>> autoNames;
        std::vector<std::string> hotplug = {};
        std::vector<host_testing::ExpectedInterface> options = {};
    } const cases[] = {
        {"empty", "", "", std::vector<std::string>{}},
        {"comments and blank lines only", "# first\n\n   #second\n\t# third  \n\n", "# first\n# second\n# third\n",
         std::vector<std::string>{}},
        {"double hash keeps the second", "## note\n", "# # note\n", std::vector<std::string>{}},
        {"typical file",
         "# The loopback network interface\n"
         "auto lo\n"
         "iface lo inet loopback\n"
         "\n"
         "auto eth0\n"
         "iface eth0 inet static\n"
         "  # inside\n"
         "\taddress   10.0.0.140\n"
         "  netmask 255.255.255.0\n"
         "# after the last option\n"
         "\n"
         "iface eth0 inet6 static\n"
         "    address fe80::1\n"
         "    netmask 64\n"
         "source interfaces.d/*\n"
         "source-directory interfaces.d\n"
         "allow-hotplug eth1\n"
         "iface eth1 inet dhcp\n"
         "    post-up ifconfig eth1 mtu 1500\n"
         "mapping eth2\n"
         "    script /usr/local/sbin/map-scheme\n"
         "    map HOME eth2-home\n",
         "# The loopback network interface\n"
         "auto lo\n"
         "iface lo inet loopback\n"
         "\n"
         "auto eth0\n"
         "iface eth0 inet static\n"
         "    # inside\n"
         "    address 10.0.0.140\n"
         "    netmask 255.255.255.0\n"
         "\n"
         "# after the last option\n"
         "iface eth0 inet6 static\n"
         "    address fe80::1\n"
         "    netmask 64\n"
         "\n"
         "source interfaces.d/*\n"
         "source-directory interfaces.d\n"
         "allow-hotplug eth1\n"
         "iface eth1 inet dhcp\n"
         "    post-up ifconfig eth1 mtu 1500\n"
         "\n"
         "mapping eth2\n"
         "    script /usr/local/sbin/map-scheme\n"
         "    map HOME eth2-home\n"
         "\n",
         std::vector<std::string>{"lo", "eth0"},
         {"eth1"},
         {{"eth0", {{"address", "10.0.0.140"}, {"netmask", "255.255.255.0"}, {"address", "fe80::1"}}},
          {"eth1", {{"post-up", "ifconfig eth1 mtu 1500"}}}}},
        {"options named like the stanza's own keys stay options",
         "auto eth0\n"
         "iface eth0 inet static\n"
         "    name other\n"
         "    family inet6\n"
         "    address 10.0.0.1\n",
         "auto eth0\n"
         "iface eth0 inet static\n"
         "    name other\n"
         "    family inet6\n"
         "    address 10.0.0.1\n"
         "\n",
         std::vector<std::string>{"eth0"},
         {},
         {{"eth0", {{"name", "other"}, {"family", "inet6"}, {"address", "10.0.0.1"}}}}},
        {"stanza without options and no final line feed", "iface eth0 inet manual\n# tail",
         "iface eth0 inet manual\n\n# tail\n", std::vector<std::string>{}},
        {"stanza keyword prefix ends the stanza", "iface eth0 inet static\n    autoconf 1\n",
         "iface eth0 inet static\n\nautoconf 1\n", std::nullopt},
    };
    // Blank lines are dropped and each iface or mapping stanza is followed by one blank line;
    // options are indented four spaces with a single blank inside. A comment becomes "# " plus its
    // text with one '#' and the outer blanks removed, so "## note" turns into "# # note". A
    // comment after a stanza's last option moves past the blank line to the top level, while "#
    // inside" stays indented. A line starting with auto, like "autoconf 1", ends the stanza.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RoundTrip(c.input), c.output);
        // Written text reads back to itself.
        EXPECT_EQ(RoundTrip(c.output), c.output);

        std::istringstream input(c.input);
        // An empty name list applies no filter, as the GetInterfaces test shows with all six
        // records.
        pc::InterfacesParser const parser(input, {});
        if (!c.autoNames) {
            // Only the autoconf case lands here: validation rejects its unknown top-level entry,
            // and Commit throws.
            EXPECT_THROW(parser.Commit("interfaces"), pc::validation_error);
            continue;
        }
        parser.Commit("interfaces");
        EXPECT_EQ(Read("interfaces"), c.output);
        // In the options-named-like-keys case ifquery must report name and family as ordinary
        // options of eth0; the tree holds a stanza's own name and family as children next to its
        // options, as ValidationNamesTheFault builds them, so the two must not be mixed up.
        ExpectIfqueryReads(Dir() / "interfaces", *c.autoNames, c.hotplug, c.options);
    }
}

TEST(InterfacesCodec, MappingOptionNamedPatternStaysAnOption)
{
    // A mapping's interface is held under the key pattern, as the "mapping without pattern"
    // validation case shows, so an option literally named pattern must not be taken for it.
    std::string const text = "mapping eth2\n    pattern eth9\n    script /usr/local/sbin/map-scheme\n\n";
    EXPECT_EQ(RoundTrip(text), text);
}

TEST(InterfacesCodec, ParseErrorsRewindTheStream)
{
    struct Case {
        char const* name;
        std::string input;
        std::string message;
    } const cases[] = {
        {"iface without family", "auto eth0\niface eth0\n", "string is not a key value pair (eth0)"},
        {"option with one word", "iface eth0 inet static\n    address\n",
         "string is not a key value pair (    address)"},
        {"option before any stanza", "    address 10.0.0.1\n", "unexpected syntax"},
        {"stanza keyword alone", "auto\n", "string is not a key value pair (auto)"},
    };
    // The messages quote the failing line: what follows iface for a stanza without family, and the
    // raw line with its indent for a one-word option.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream input(c.input);
        try {
            pc::ReadInterfaces(input);
            ADD_FAILURE() << "no exception";
        } catch (pc::parse_error const& error) {
            EXPECT_EQ(error.what(), c.message);
        }
        // A failed parse puts the read position back at the start, even after earlier lines such
        // as auto eth0 were read.
        EXPECT_EQ(input.tellg(), 0);
    }
}

TEST(InterfacesCodec, ValidationNamesTheFault)
{
    using boost::property_tree::ptree;
    // A stanza node as the tree holds it: a name child and, when asked for, a family child holding
    // both words, "inet static".
    auto iface = [](std::string const& name, bool family) {
        ptree node;
        node.push_back({"name", ptree(name)});
        if (family)
            node.push_back({"family", ptree("inet static")});
        return node;
    };
    struct Case {
        char const* name;
        ptree tree;
        std::string message;
    };
    std::vector<Case> cases;
    {
        ptree tree;
        // Any top-level key outside the accepted set fails; no-auto-down is one such key.
        tree.push_back({"no-auto-down", ptree("eth0")});
        cases.push_back({"no-auto-down", tree, "invalid top level element with key = no-auto-down"});
    }
    {
        ptree tree;
        tree.push_back({"iface", ptree()});
        cases.push_back({"iface without name", tree, "iface does not have name"});
    }
    {
        ptree tree;
        tree.push_back({"iface", iface("eth 0", true)});
        cases.push_back({"name with space", tree, "iface name must not contain white space"});
    }
    {
        ptree tree;
        tree.push_back({"iface", iface("eth0", false)});
        cases.push_back({"no family", tree, "iface does not have family"});
    }
    {
        ptree tree;
        auto node = iface("eth0", true);
        ptree nested;
        nested.push_back({"x", ptree("y")});
        // A child that has children of its own cannot be written as a single option line.
        node.push_back({"address", nested});
        tree.push_back({"iface", node});
        cases.push_back({"nested", tree, "iface has nested child elements"});
    }
    {
        ptree tree;
        tree.push_back({"mapping", ptree()});
        cases.push_back({"mapping without pattern", tree, "iface does not have pattern"});
    }
    {
        ptree tree;
        auto node = iface("eth0", true);
        // A line feed in a value would add a line of its own to the written file, here a post-up
        // command.
        node.push_back({"address", ptree("10.0.0.1\n    post-up reboot")});
        tree.push_back({"iface", node});
        cases.push_back({"line break in a value", tree, "invalid text in element with key = address"});
    }
    {
        ptree tree;
        // The same holds at the top level: the second line would add a second auto entry.
        tree.push_back({"auto", ptree("eth0\nauto evil")});
        cases.push_back({"line break at the top level", tree, "invalid text in element with key = auto"});
    }
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            pc::ValidateInterfaces(c.tree);
            ADD_FAILURE() << "no exception";
        } catch (pc::validation_error const& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(InterfacesCodec, ReportsStaticAndDhcpInterfaces)
{
    // auto eth0 eth1 names two interfaces on one line, while eth1 also has an auto line of its
    // own.
    std::istringstream input("auto eth0 eth1\n"
                             "auto eth1\n"
                             "iface eth0 inet static\n"
                             "    address 10.0.0.140\n"
                             "    netmask 255.255.255.0\n"
                             "    gateway 10.0.0.1\n"
                             "    mtu  9000 \n"
                             "iface eth1 inet dhcp\n"
                             "iface eth2 inet dhcp\n"
                             "    post-up ifconfig eth2 mtu 9000\n"
                             "iface eth3 inet dhcp\n"
                             "    mtu 1400\n"
                             "    post-up ifconfig eth3 mtu 9000\n"
                             "iface eth4 inet dhcp\n"
                             "    post-up ifconfig eth4 mtu big\n"
                             "iface eth5 inet static\n"
                             "iface eth6 inet manual\n"
                             "iface eth0 inet6 static\n"
                             "    address fe80::1\n");
    pc::InterfacesParser const parser(input, {});
    auto const records = parser.GetInterfaces();
    struct Expected {
        char const* name;
        bool dhcp;
        char const* address;
        char const* gateway;
        int mtu;
        bool connected;
    } const expected[] = {
        {"eth0", false, "10.0.0.140", "10.0.0.1", 9000, false},
        {"eth1", true, "0.0.0.0", "0.0.0.0", 1500, true},
        {"eth2", true, "0.0.0.0", "0.0.0.0", 9000, false},
        {"eth3", true, "0.0.0.0", "0.0.0.0", 1400, false},
        {"eth4", true, "0.0.0.0", "0.0.0.0", 0, false},
        {"eth5", false, "0.0.0.0", "0.0.0.0", 1500, false},
    };
    // eth6 (inet manual) and eth0's inet6 stanza give no records, so six come back, in file order.
    // Only eth1 is connected: eth0 appears only on the two-name auto line, which does not count.
    // The MTU comes from an mtu option with its blanks trimmed, otherwise from a post-up ifconfig
    // mtu line, otherwise 1500. eth3 shows the option winning over post-up, and eth4's "big" gives
    // 0. Unset addresses print as 0.0.0.0.
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(records[i].name, expected[i].name);
        EXPECT_EQ(records[i].key, expected[i].name);
        EXPECT_EQ(records[i].ipv4.dhcp, expected[i].dhcp);
        EXPECT_EQ(records[i].ipv4.address.ToString(), expected[i].address);
        EXPECT_EQ(records[i].ipv4.gateway.ToString(), expected[i].gateway);
        EXPECT_EQ(records[i].mtu, expected[i].mtu);
        EXPECT_EQ(records[i].connected, expected[i].connected);
        // Nothing in this file sets a MAC or an IPv6 address.
        EXPECT_TRUE(records[i].macAddress.empty());
        EXPECT_TRUE(records[i].ipv6.address.IsBlank());
    }

    std::istringstream again(input.str());
    // Only listed names are reported; eth9 is not in the file and is simply absent.
    pc::InterfacesParser const only(again, {"eth2", "eth9"});
    auto const filtered = only.GetInterfaces();
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0].name, "eth2");
}

TEST(InterfacesCodec, MalformedAddressOptionThrows)
{
    std::istringstream input("iface eth0 inet static\n    address 10.0.0\n");
    pc::InterfacesParser const parser(input, {});
    // The malformed address is not rejected while the text is read, only when GetInterfaces
    // converts it.
    EXPECT_THROW(parser.GetInterfaces(), boost::system::system_error);
}

TEST_F(InterfacesParserTest, SetInterfaceAppendsTheFixedLayout)
{
    struct Case {
        char const* name;
        pc::NetworkInterface record;
        std::string text;
        std::vector<std::string> autoNames;
        std::vector<std::string> hotplug;
        host_testing::ExpectedInterface options;
    } const cases[] = {
        {"static, connected, with gateway", Static("eth0", true, "10.0.0.1"),
         "auto eth0\niface eth0 inet static\n    address 10.0.0.140\n    netmask 255.255.255.0\n"
         "    gateway 10.0.0.1\n    mtu 1500\n\n",
         {"eth0"},
         {},
         {"eth0", {{"address", "10.0.0.140"}, {"netmask", "255.255.255.0"}, {"gateway", "10.0.0.1"}, {"mtu", "1500"}}}},
        {"static, not connected, no gateway", Static("eth0", false, "0.0.0.0"),
         "iface eth0 inet static\n    address 10.0.0.140\n    netmask 255.255.255.0\n    mtu 1500\n\n",
         {},
         {},
         {"eth0", {{"address", "10.0.0.140"}, {"netmask", "255.255.255.0"}, {"mtu", "1500"}}}},
        {"dhcp, connected", Dhcp("eth0"),
         "allow-hotplug eth0\nauto eth0\niface eth0 inet dhcp\n    post-up ifconfig eth0 mtu 1500\n\n",
         {"eth0"},
         {"eth0"},
         {"eth0", {{"post-up", "ifconfig eth0 mtu 1500"}}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a file, and a parser over a missing file starts with no
        // interfaces.
        std::filesystem::remove("interfaces");
        pc::InterfacesParser parser(boost::filesystem::path("interfaces"), {});
        EXPECT_TRUE(parser.GetInterfaces().empty());
        parser.SetInterface(c.record);
        parser.Commit("interfaces");
        EXPECT_EQ(Read("interfaces"), c.text);
        // Only the interfaces file is left in the folder.
        EXPECT_EQ(FilesInDir(), 1u);
        ExpectIfqueryReads(Dir() / "interfaces", c.autoNames, c.hotplug, {c.options});
    }
}

TEST_F(InterfacesParserTest, SetInterfaceReplacesOnlyTheIpv4Stanza)
{
    WriteFile("interfaces", "# managed\n"
                            "auto eth0\n"
                            "iface eth0 inet6 static\n"
                            "    address fe80::1\n"
                            "    netmask 64\n"
                            "\n"
                            "iface eth0 inet dhcp\n"
                            "\n"
                            "auto eth1\n"
                            "iface eth1 inet static\n"
                            "    address 10.0.1.141\n"
                            "    netmask 255.255.255.0\n");
    pc::InterfacesParser parser(boost::filesystem::path("interfaces"), {});
    // Replacing eth0 removes its auto line and its inet stanza, keeps the inet6 stanza and the
    // comment, and appends auto eth0 and the new inet stanza at the end, after eth1.
    parser.SetInterface(Static("eth0", true, "10.0.0.1"));
    parser.Commit("interfaces");
    EXPECT_EQ(Read("interfaces"), "# managed\n"
                                  "iface eth0 inet6 static\n"
                                  "    address fe80::1\n"
                                  "    netmask 64\n"
                                  "\n"
                                  "auto eth1\n"
                                  "iface eth1 inet static\n"
                                  "    address 10.0.1.141\n"
                                  "    netmask 255.255.255.0\n"
                                  "\n"
                                  "auto eth0\n"
                                  "iface eth0 inet static\n"
                                  "    address 10.0.0.140\n"
                                  "    netmask 255.255.255.0\n"
                                  "    gateway 10.0.0.1\n"
                                  "    mtu 1500\n"
                                  "\n");
    // ifquery still collects both of eth0's addresses from its two stanzas.
    ExpectIfqueryReads(Dir() / "interfaces", {"eth0", "eth1"}, {},
                       {{"eth0", {{"address", "10.0.0.140"}, {"address", "fe80::1"}, {"gateway", "10.0.0.1"}}},
                        {"eth1", {{"address", "10.0.1.141"}, {"netmask", "255.255.255.0"}}}});
}

TEST_F(InterfacesParserTest, EraseRemovesTheFirstMatchOnly)
{
    WriteFile("interfaces", "auto eth0\nauto eth0\niface eth0 inet dhcp\n");
    pc::InterfacesParser parser(boost::filesystem::path("interfaces"), {});
    // One of the two auto eth0 lines is removed and the other stays at the top, above the appended
    // allow-hotplug, auto and iface lines.
    parser.SetInterface(Dhcp("eth0"));
    parser.Commit("interfaces");
    EXPECT_EQ(Read("interfaces"),
              "auto eth0\nallow-hotplug eth0\nauto eth0\niface eth0 inet dhcp\n    post-up ifconfig eth0 mtu 1500\n\n");

    // Erasing entries that do not exist, an inet6 stanza or eth9, changes nothing and does not
    // throw.
    parser.Erase("iface", "eth0", "inet6");
    parser.Erase("auto", "eth9");
    // Without a family the iface stanza is matched by name alone; the auto and allow-hotplug lines
    // stay.
    parser.Erase("iface", "eth0");
    parser.Commit("interfaces");
    EXPECT_EQ(Read("interfaces"), "auto eth0\nallow-hotplug eth0\nauto eth0\n");
}

TEST_F(InterfacesParserTest, SetInterfaceRefusesUnsafeNames)
{
    // Refused names cover the empty name, shell metacharacters, blanks and line feeds, a leading
    // dash, "..", and a name that is too long.
    for (std::string const name : {"", "eth0; reboot", "eth0\n    post-up reboot", "eth 0", "-a", "$(reboot)",
                                   "averyveryverylongname", "..", "eth0`id`"}) {
        SCOPED_TRACE(name);
        pc::InterfacesParser parser(boost::filesystem::path("interfaces"), {});
        EXPECT_THROW(parser.SetInterface(Static(name, true, "0.0.0.0")), pc::validation_error);
        // The refused interface never entered the tree, so Commit writes an empty file.
        parser.Commit("interfaces");
        EXPECT_EQ(Read("interfaces"), "");
    }
    pc::InterfacesParser parser(boost::filesystem::path("interfaces"), {});
    // Dots, colons, dashes and underscores are allowed inside a name.
    for (std::string const name : {"eth0", "enp0s31f6", "br-lan", "eth0.100", "eth0:1", "wlan_0"})
        EXPECT_NO_THROW(parser.SetInterface(Static(name, false, "0.0.0.0"))) << name;
}

TEST_F(InterfacesParserTest, CommitRefusesUnknownTopLevelKeysAndLeavesTheFile)
{
    for (std::string const text :
         {"iface eth0 inet static\n    autoconf 1\n", "no-auto-down eth0\nauto eth0\niface eth0 inet dhcp\n"}) {
        SCOPED_TRACE(text);
        WriteFile("interfaces", text);
        pc::InterfacesParser parser(boost::filesystem::path("interfaces"), {});
        // Validation runs before anything is written: the file keeps its text and no temporary
        // file is left.
        EXPECT_THROW(parser.Commit("interfaces"), pc::validation_error);
        EXPECT_EQ(Read("interfaces"), text);
        EXPECT_EQ(FilesInDir(), 1u);
    }
}

TEST_F(InterfacesParserTest, CommitReportsAFileThatCannotBeCreated)
{
    pc::InterfacesParser parser(boost::filesystem::path("missing/interfaces"), {});
    parser.SetInterface(Dhcp("eth0"));
    try {
        parser.Commit("missing/interfaces");
        FAIL() << "no exception";
    } catch (pc::file_create_error const& error) {
        std::string const text = error.what();
        // Only the start of the path and the system's reason are checked, not the full file name.
        EXPECT_EQ(text.rfind("Could not create file: missing/", 0), 0u) << text;
        EXPECT_NE(text.find(" - No such file or directory"), std::string::npos) << text;
    }
}

TEST_F(InterfacesParserTest, CommitKeepsTheTargetsPermissions)
{
    WriteFile("interfaces", "auto lo\niface lo inet loopback\n");
    std::filesystem::permissions("interfaces", std::filesystem::perms(0640));
    pc::InterfacesParser parser(boost::filesystem::path("interfaces"), {});
    parser.SetInterface(Dhcp("eth0"));
    parser.Commit("interfaces");
    // Replacing the file keeps its mode of 0640 rather than the mode a new file would get.
    EXPECT_EQ(std::filesystem::status("interfaces").permissions(), std::filesystem::perms(0640));
}

TEST(RestorePoint, RewindsUnlessCancelled)
{
    std::istringstream stream("one\ntwo\n");
    std::string line;
    std::getline(stream, line);
    {
        pc::Detail::RestorePoint point(stream);
        std::getline(stream, line);
        std::getline(stream, line);
        // The two reads run past the end and leave the stream failed; leaving the scope must
        // rewind to "two" and clear the failure, as the next read shows.
        EXPECT_FALSE(stream);
    }
    std::getline(stream, line);
    EXPECT_EQ(line, "two");
    {
        pc::Detail::RestorePoint point(stream);
        pc::Detail::RestorePoint moved(std::move(point));
        // Cancelling the moved-to point must also stop the moved-from one from rewinding, so the
        // read past the end stays failed.
        moved.cancel();
        std::getline(stream, line);
    }
    EXPECT_FALSE(stream);
    // Taken at the end of input: never rewinds.
    {
        pc::Detail::RestorePoint point(stream);
    }
    EXPECT_FALSE(stream);
}

TEST(InterfacesCodecDetail, SplitAndTrim)
{
    // Outer blanks and the run of blanks and tabs between key and value are dropped.
    EXPECT_EQ(pc::Detail::SplitKeyValue("  address \t 10.0.0.1  "), std::make_pair(std::string("address"),
                                                                                  std::string("10.0.0.1")));
    EXPECT_THROW(pc::Detail::SplitKeyValue("   "), pc::parse_error);
    EXPECT_EQ(pc::Detail::TrimComment("\t#  note "), "note");
    // Only one '#' is removed, along with the blanks around the text.
    EXPECT_EQ(pc::Detail::TrimComment("##x"), "#x");
}

} // namespace
