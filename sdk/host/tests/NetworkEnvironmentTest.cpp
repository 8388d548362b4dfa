/*
 * Checks the helpers that mirror one or two interfaces into a key=value environment file and read
 * the serial pair back from it. Each test writes the file through the temp-directory fixture,
 * calls a pc::Detail function, then compares the whole file text or the thrown config_error
 * message. The expected texts list keys in alphabetical order, write a zero gateway as an empty
 * value and keep keys the call does not own. Refusals and parse failures leave the file byte for
 * byte as it was.
 */
#include <halvoran/platformconfiguration/NetworkEnvironment.h>

#include <halvoran/platformconfiguration/Exception.h>

#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

namespace {

namespace pc = Halvoran::PlatformConfiguration;

// Every call names its record eth0, so the two-interface case holds two records with that name;
// the expected texts show keys follow list position, with the second record writing the keys that
// end in 2.
pc::NetworkInterface Interface(std::string const& address, std::string const& netmask, std::string const& gateway,
                               bool dhcp = false)
{
    pc::NetworkInterface record;
    record.name = "eth0";
    record.ipv4.dhcp = dhcp;
    record.ipv4.address = pc::IpAddress(address);
    record.ipv4.netmask = pc::IpAddress(netmask);
    record.ipv4.gateway = pc::IpAddress(gateway);
    return record;
}

class NetworkEnvironmentTest : public testing_support::TempDirTest {
protected:
    // Relative name passed to the fixture's WriteFile and ReadFile and to the functions under
    // test.
    std::filesystem::path const file = "env.txt";
};

TEST_F(NetworkEnvironmentTest, MirrorsOneOrTwoInterfaces)
{
    struct Case {
        char const* name;
        std::vector<pc::NetworkInterface> interfaces;
        std::string text;
    } const cases[] = {
        {"one without gateway keeps other keys",
         {Interface("10.0.0.140", "255.255.255.0", "0.0.0.0")},
         "gatewayip=\nipaddr=10.0.0.140\nipaddr2=1.1.1.1\nnetmask=255.255.255.0\nserial=A|B\n"},
        {"two",
         {Interface("10.0.0.140", "255.255.255.0", "10.0.0.1"), Interface("10.0.1.141", "255.255.0.0", "0.0.0.0")},
         "gatewayip=10.0.0.1\ngatewayip2=\nipaddr=10.0.0.140\nipaddr2=10.0.1.141\nnetmask=255.255.255.0\n"
         "netmask2=255.255.0.0\nserial=A|B\n"},
        {"dhcp without an address writes the address and netmask as text",
         {Interface("0.0.0.0", "0.0.0.0", "0.0.0.0", true)},
         "gatewayip=\nipaddr=0.0.0.0\nipaddr2=1.1.1.1\nnetmask=0.0.0.0\nserial=A|B\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(file, "serial=A|B\nipaddr2=1.1.1.1\nipaddr=9.9.9.9\n");
        pc::Detail::SetInterfacesOnEnvironment(c.interfaces, file);
        EXPECT_EQ(ReadFile(file), c.text);
    }
}

TEST_F(NetworkEnvironmentTest, RefusesOtherCountsWithoutWriting)
{
    WriteFile(file, "serial=A|B\n");
    auto const one = Interface("10.0.0.140", "255.255.255.0", "0.0.0.0");
    for (auto const& list : {std::vector<pc::NetworkInterface>{}, std::vector{one, one, one}}) {
        try {
            pc::Detail::SetInterfacesOnEnvironment(list, file);
            FAIL() << "no exception";
        } catch (pc::config_error const& error) {
            EXPECT_STREQ(error.what(), "Only support 1 or 2 interfaces for FlashEnv");
        }
    }
    // Both refusals leave the file as written, so the count is checked before anything is stored.
    EXPECT_EQ(ReadFile(file), "serial=A|B\n");
}

TEST_F(NetworkEnvironmentTest, StoreFailuresBecomeConfigErrors)
{
    // A line without '=' makes the store fail; its message appears in parentheses inside the
    // config_error text, and the file is left as it was.
    WriteFile(file, "junk\n");
    try {
        pc::Detail::SetInterfacesOnEnvironment({Interface("10.0.0.140", "255.255.255.0", "0.0.0.0")}, file);
        FAIL() << "no exception";
    } catch (pc::config_error const& error) {
        EXPECT_STREQ(error.what(), "Could not update environment with new network settings (Could not understand "
                                   "env entry 'junk', aborting env processing)");
    }
    EXPECT_EQ(ReadFile(file), "junk\n");
}

TEST_F(NetworkEnvironmentTest, SerialNumbers)
{
    struct Case {
        char const* stored;
        char const* first;
        char const* second;
        char const* error;
    } const cases[] = {
        {"serial=A1|B2\n", "A1", "B2", nullptr},
        {"serial=A1|\n", "A1", "", nullptr},
        {"serial=A|B|C\n", "A", "B|C", nullptr},
        {"serial=A1\n", nullptr, nullptr, "Could not parse serial numbers from 'A1'"},
        {"serial=\n", nullptr, nullptr, "Could not parse serial numbers from ''"},
        {"other=1\n", nullptr, nullptr, "Error reading serial numbers from system (key does not exist in environment)"},
    };
    // GetSerialNumbers splits the serial value at the first '|': "A|B|C" gives "A" and "B|C", and
    // a trailing '|' gives an empty second number. A value without '|', even an empty one, is a
    // parse error naming that value, and a missing key gives the lookup error.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteFile(file, c.stored);
        if (c.error == nullptr) {
            EXPECT_EQ(pc::Detail::GetSerialNumbers(file), std::make_pair(std::string(c.first), std::string(c.second)));
            continue;
        }
        try {
            pc::Detail::GetSerialNumbers(file);
            ADD_FAILURE() << "no exception";
        } catch (pc::config_error const& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
        // Only failing cases reach this check: reading serials never rewrites the file.
        EXPECT_EQ(ReadFile(file), c.stored);
    }
}

} // namespace
