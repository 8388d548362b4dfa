/*
 * Tests TimeConfiguration against a small zone database that each test builds fresh in its own
 * temporary folder, with a local-time link pointing at Europe/Berlin. The checks cover reading the
 * zone name from the link target and the POSIX rule from the zone file's footer, and listing the
 * zone files. They also cover replacing the link, refusing paths that are not zone files, keeping
 * the old link when staging fails, and the errors for an unreadable link. The remaining checks are
 * the unsupported NTP and clock setters, and reading the clock. Each test is skipped when the host
 * has no zone database to copy from.
 */
#include "halvoran/platformconfiguration/TimeConfiguration.h"

#include "halvoran/platformconfiguration/Exception.h"
#include "halvoran/platformconfiguration/NotImplemented.h"

#include "ZoneTree.h"
#include "testing/TempDirTest.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvoran::PlatformConfiguration {
namespace {

namespace fs = std::filesystem;
using host_testing::ZoneTree;

// The last line of a file, without its newline.
std::string LastLine(fs::path const& path)
{
    // Blank lines are skipped, so for a zone file that ends in "\nRULE\n" the result is RULE,
    // whatever newline bytes occur in the binary data before it.
    std::ifstream stream(path, std::ios::binary);
    std::string line;
    std::string last;
    while (std::getline(stream, line))
        if (!line.empty())
            last = line;
    return last;
}

class TimeConfigurationTest : public testing_support::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        tree_ = std::make_unique<ZoneTree>(Dir(), "Europe/Berlin");
        // ZoneTree stops at the first host file it cannot find, so the tree may be incomplete; no
        // test runs against it then.
        if (!tree_->Available())
            GTEST_SKIP() << tree_->Missing();
    }

    // Turns a config_error into its message and success into "accepted", so a refusal can be
    // compared by text; any other exception type escapes and fails the test.
    std::string SetError(TimeConfiguration& backend, std::string const& zone)
    {
        try {
            backend.SetTimezone(zone);
        } catch (config_error const& e) {
            return e.what();
        }
        return "accepted";
    }

    std::unique_ptr<ZoneTree> tree_;
};

TEST_F(TimeConfigurationTest, ZoneIsTheLinkTargetInsideTheDatabase)
{
    TimeConfiguration backend(tree_->Settings());
    EXPECT_EQ(backend.GetTimezone(), "Europe/Berlin");
}

TEST_F(TimeConfigurationTest, PosixRuleIsTheFooterOfTheZoneFile)
{
    TimeConfiguration backend(tree_->Settings());
    std::string const rule = backend.GetPosixTimezone();
    EXPECT_EQ(rule, "CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(rule, LastLine(ZoneTree::HostZone("Europe/Berlin")));
    EXPECT_EQ(TimeDetail::ReadPosixTimezoneFromFile(tree_->Zone("America/New_York").c_str()),
              LastLine(ZoneTree::HostZone("America/New_York")));
}

TEST_F(TimeConfigurationTest, PosixRuleOfOddFiles)
{
    // Version 1: a header with version byte 0 and nothing else.
    std::string v1 = "TZif";
    // Fills the rest of a TZif header with zeros: the version byte, 15 reserved bytes and six
    // 4-byte counts, which makes 44 bytes in all with no data after them.
    v1 += std::string(1 + 15 + 24, '\0');
    WriteFile("v1", v1);
    // Version 2 with empty data blocks and a footer.
    std::string v2 = "TZif2" + std::string(15 + 24, '\0');
    // The file is the empty version-1 block, a second 44-byte header and the footer between
    // newlines, so only the footer holds a rule.
    v2 += v2 + "\nEST5EDT,M3.2.0,M11.1.0\n";
    WriteFile("v2", v2);
    // Only 5 bytes, too short for a header; "missing" is never written, and both are expected to
    // give an empty rule.
    WriteFile("short", "TZif2");

    struct Case {
        char const* file;
        char const* rule;
    } const cases[] = {{"v1", ""}, {"v2", "EST5EDT,M3.2.0,M11.1.0"}, {"short", ""}, {"missing", ""}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(TimeDetail::ReadPosixTimezoneFromFile((Dir() / c.file).c_str()), c.rule);
    }
}

TEST_F(TimeConfigurationTest, ZoneListHoldsOnlyZoneFiles)
{
    TimeConfiguration backend(tree_->Settings());
    auto zones = backend.GetTimezones();
    auto sorted = zones;
    // Sorted because the order of a directory listing is unspecified.
    std::sort(sorted.begin(), sorted.end());
    // Not "posix..." or "right...", not folders, not "zone.tab", not the
    // "localtime" link that leads back to the local time.
    EXPECT_EQ(sorted, (std::vector<std::string>{"America/New_York", "Etc/UTC", "Europe/Berlin", "Europe/Paris", "UTC"}));
}

TEST_F(TimeConfigurationTest, ZoneListOfAMissingDatabaseIsEmpty)
{
    TimeSettings settings = tree_->Settings();
    // A database folder that does not exist yields an empty list rather than an exception.
    settings.zoneInfoRoot = (Dir() / "nothing").string();
    EXPECT_TRUE(TimeConfiguration(settings).GetTimezones().empty());
}

TEST_F(TimeConfigurationTest, SetTimezoneReplacesTheLink)
{
    TimeConfiguration backend(tree_->Settings());
    int changed = 0;
    backend.Changed.connect([&] { ++changed; });
    EXPECT_FALSE(backend.SetTimezone("America/New_York"));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(tree_->LinkTarget(), tree_->Zone("America/New_York"));
    EXPECT_EQ(backend.GetTimezone(), "America/New_York");
    EXPECT_EQ(backend.GetPosixTimezone(), LastLine(ZoneTree::HostZone("America/New_York")));
    // The link is staged at localTimeLink + ".new", and no staged file may remain after a
    // successful change.
    EXPECT_FALSE(fs::exists(tree_->Settings().localTimeLink + ".new"));

    // A zone reached through an alias link is a zone file as well.
    backend.SetTimezone("UTC");
    EXPECT_EQ(backend.GetTimezone(), "UTC");
}

TEST_F(TimeConfigurationTest, SetTimezoneRefusesWhatIsNoZone)
{
    fs::create_directories(Dir() / "outside");
    // A real zone file outside the database, so a refusal can only come from where the path leads,
    // not from what the file holds.
    fs::copy_file(ZoneTree::HostZone("Europe/Berlin"), Dir() / "outside" / "Zone");
    TimeConfiguration backend(tree_->Settings());
    int changed = 0;
    backend.Changed.connect([&] { ++changed; });
    char const* const refused[] = {
        "",                 // the database folder itself
        "Europe",           // a region without a city
        "Antarctica",       // an empty folder
        "Mars/Olympus",     // nothing
        "zone.tab",         // a table, no zone
        "localtime",        // leads back to the link
        "../outside/Zone",  // climbs out of the database
        "Europe/../../outside/Zone",
    };
    for (std::string const zone : refused) {
        SCOPED_TRACE(zone);
        // Each refusal carries the message "timezone <zone> not found" with the zone exactly as it
        // was given.
        EXPECT_EQ(SetError(backend, zone), "timezone " + zone + " not found");
    }
    std::string const absolute = (Dir() / "outside" / "Zone").string();
    EXPECT_EQ(SetError(backend, absolute), "timezone " + absolute + " not found");
    // Refused zones must neither fire Changed nor touch the existing link.
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(tree_->LinkTarget(), tree_->Zone("Europe/Berlin"));
}

TEST_F(TimeConfigurationTest, FailedLinkLeavesTheOldOne)
{
    TimeSettings settings = tree_->Settings();
    // A folder where the new link would be staged.
    fs::create_directories(settings.localTimeLink + ".new/occupied");
    TimeConfiguration backend(settings);
    EXPECT_THROW(backend.SetTimezone("Europe/Paris"), config_error);
    EXPECT_EQ(tree_->LinkTarget(), tree_->Zone("Europe/Berlin"));
}

TEST_F(TimeConfigurationTest, UnreadableLinkIsAConfigError)
{
    TimeSettings settings = tree_->Settings();
    // With no link at this path, both getters report a config_error.
    settings.localTimeLink = (Dir() / "no-link").string();
    TimeConfiguration backend(settings);
    EXPECT_THROW(backend.GetTimezone(), config_error);
    EXPECT_THROW(backend.GetPosixTimezone(), config_error);

    // A target shorter than the database path.
    fs::create_symlink("/x", Dir() / "short-link");
    settings.localTimeLink = (Dir() / "short-link").string();
    // Here the expected exception is std::out_of_range, not config_error.
    EXPECT_THROW(TimeConfiguration(settings).GetTimezone(), std::out_of_range);
}

TEST_F(TimeConfigurationTest, UnsupportedOperations)
{
    TimeConfiguration backend(tree_->Settings());
    // The unsupported getters return fixed defaults, while the setters below throw.
    EXPECT_FALSE(backend.IsNTPEnabled());
    EXPECT_TRUE(backend.GetNTPServers().empty());
    EXPECT_EQ(backend.GetUpTime(), boost::posix_time::seconds(0));
    int changed = 0;
    backend.Changed.connect([&] { ++changed; });
    struct Case {
        char const* name;
        std::function<void()> call;
    } const cases[] = {
        {"SetNTPEnabled", [&] { backend.SetNTPEnabled(true); }},
        {"SetNTPServers", [&] { backend.SetNTPServers({"pool.ntp.org"}); }},
        {"SetUTCDateTime", [&] { backend.SetUTCDateTime(boost::posix_time::second_clock::universal_time()); }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Reached only if the call returned normally; an exception other than NotImplemented
            // escapes the loop and fails the test.
            ADD_FAILURE() << "no exception";
        } catch (NotImplemented const& e) {
            EXPECT_STREQ(e.what(), "Function not yet implemented");
        }
    }
    EXPECT_EQ(changed, 0);
}

TEST_F(TimeConfigurationTest, ClockReadsWholeSeconds)
{
    TimeConfiguration backend(tree_->Settings());
    // Every reading is taken with second_clock, so before <= utc <= after holds even though all
    // three values are truncated to whole seconds.
    auto const before = boost::posix_time::second_clock::universal_time();
    auto const utc = backend.GetUTCDateTime();
    auto const after = boost::posix_time::second_clock::universal_time();
    EXPECT_LE(before, utc);
    EXPECT_LE(utc, after);
    EXPECT_EQ(utc.time_of_day().fractional_seconds(), 0);
    EXPECT_FALSE(backend.GetLocalDateTime().is_special());
}

} // namespace
} // namespace Halvoran::PlatformConfiguration
