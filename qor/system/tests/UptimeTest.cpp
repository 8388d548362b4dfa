/*
 * Tests Uptime, which reads the system uptime from the uptime file under the proc root and
 * measures the process uptime with the steady clock. Fake proc files give exact system values.
 */
#include "qor/system/Uptime.h"

#include "FakeHost.h"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

namespace {

using qor::system::Uptime;
using std::chrono::milliseconds;

class UptimeTest : public testing_support::FakeHostTest {};

TEST_F(UptimeTest, SystemUptimeInMilliseconds)
{
    struct Case {
        char const* uptime;
        milliseconds expected;
    };
    // The first number is seconds since boot: 12345.5 becomes 12345500 ms. 0.0019 s is 1.9 ms and
    // becomes 1, so fractions are truncated, and an empty or unparsable file reads as 0.
    Case const cases[] = {
        {"12345.5 54321.0\n", milliseconds(12345500)},
        {"0.0019 1\n", milliseconds(1)},
        {"7", milliseconds(7000)},
        {"", milliseconds(0)},
        {"garbage", milliseconds(0)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.uptime);
        WriteFile("proc/uptime", c.uptime);
        EXPECT_EQ(Uptime().GetSystem(), c.expected);
    }
}

TEST_F(UptimeTest, RealSampleOfThisMachine)
{
    CopySample("x86-64/uptime", Dir() / "proc/uptime");
    // The expected value is the sample's first field converted to milliseconds.
    EXPECT_EQ(Uptime().GetSystem(), milliseconds(1047240));
}

TEST_F(UptimeTest, MissingFileIsASystemError)
{
    Uptime const uptime;
    try {
        uptime.GetSystem();
        FAIL() << "no exception";
    } catch (std::system_error const& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("Failed to open the uptime information file"));
    }
    // ToJson throws as well when the file is missing, unlike for out-of-range readings.
    EXPECT_THROW(uptime.ToJson(), std::system_error);
}

TEST_F(UptimeTest, NegativeOrHugeReadingsAreUnknown)
{
    for (char const* text : {"-5.0 1\n", "-0.5 1\n", "1e300 1\n"}) {
        SCOPED_TRACE(text);
        WriteFile("proc/uptime", text);
        Uptime const uptime;
        // Negative values and values too large for milliseconds throw range_error. ToJson instead
        // writes null for system and still fills in process.
        EXPECT_THROW(uptime.GetSystem(), std::range_error);
        auto const json = uptime.ToJson();
        EXPECT_TRUE(json.at("system").is_null());
        EXPECT_TRUE(json.at("process").is_int64());
    }
}

TEST_F(UptimeTest, ToJsonHasSystemThenProcess)
{
    WriteFile("proc/uptime", "2.5 1\n");
    auto const json = Uptime().ToJson();
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json.begin()->key(), "system");
    // Keys keep insertion order: system comes before process.
    EXPECT_EQ((json.begin() + 1)->key(), "process");
    EXPECT_EQ(json.at("system").as_int64(), 2500);
}

TEST(Uptime, ProcessUptimeFollowsTheSteadyClock)
{
    Uptime const uptime;
    auto const before = std::chrono::steady_clock::now();
    auto const first = uptime.GetProcess();
    EXPECT_GE(first.count(), 0);
    // Wait on the clock itself (no sleep) until it has moved on by 2 ms.
    while (std::chrono::steady_clock::now() - before < milliseconds(2)) {
    }
    EXPECT_GT(uptime.GetProcess(), first);
}

TEST(Uptime, ThisMachine)
{
    Uptime uptime;
    EXPECT_GT(uptime.GetSystem().count(), 0);
    Uptime moved(std::move(uptime));
    EXPECT_GT(moved.GetSystem().count(), 0);
    // Both the moved-to and the moved-from objects still read the system uptime.
    EXPECT_GT(uptime.GetSystem().count(), 0);
}

} // namespace
