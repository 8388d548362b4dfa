/*
 * Tests process-wide SDK behaviour with no recorder: the default playback options, the per-thread
 * error text and which result codes keep or replace it, and the millisecond wall clock.
 */
#include <halvoran/sdk/Sdk.h>

#include "SdkTesting.h"

#include <halvoran/sdk/BasaltNVR.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

using namespace Halvoran::SDK;

TEST(Sdk, DefaultPlaybackOptionsPlayEverythingForward)
{
    auto const options = DefaultPlaybackOptions();
    EXPECT_EQ(options.startTime, 0u);
    // The largest whole millisecond count whose nanosecond value fits 64 bits:
    // 18,446,744,073,709,551,615 divided by 1,000,000 truncates to this.
    EXPECT_EQ(options.endTime, 18446744073709ull);
    EXPECT_EQ(options.flags, 0);
    // The end still fits 64 bits in nanoseconds.
    EXPECT_EQ(MAX_TIME * 1000000ull, 18446744073709000000ull);
}

TEST(Sdk, ErrorTextStartsEmptyAndIsPerThread)
{
    std::string fresh;
    // A brand-new thread has never failed, so its text is empty.
    std::thread([&] { fresh = GetLastErrorMessage(); }).join();
    EXPECT_EQ(fresh, "");

    // A null log path is refused with code 1, which sets this thread's text with the InitializeSDK
    // prefix.
    ASSERT_EQ(InitializeSDK(nullptr, "./config"), 1);
    std::string const mine = GetLastErrorMessage();
    EXPECT_EQ(mine.rfind("Error in InitializeSDK: ", 0), 0u) << mine;

    // Another thread's failure leaves this thread's text alone.
    std::string other;
    std::thread([&] {
        EXPECT_EQ(InitializeSDK("./log", nullptr), 1);
        other = GetLastErrorMessage();
    }).join();
    EXPECT_EQ(other.rfind("Error in InitializeSDK: ", 0), 0u);
    EXPECT_EQ(GetLastErrorMessage(), mine);
}

TEST(Sdk, NoImplementationKeepsTheTextAndABasaltNVRClearsIt)
{
    // Sets a known failure text on this thread, checked again after the code 2 below.
    ASSERT_EQ(InitializeSDK(nullptr, nullptr), 1);
    std::string const failure = GetLastErrorMessage();
    // Construction clears the thread's text; a code 2 then leaves it alone.
    BasaltNVR nvr;
    EXPECT_STREQ(GetLastErrorMessage(), "");
    ASSERT_EQ(InitializeSDK(nullptr, nullptr), 1);
    ChannelInfoCollection channels;
    // The default-constructed BasaltNVR was never created, so the call reports 2 and keeps the
    // text from the second failed InitializeSDK.
    EXPECT_EQ(nvr.GetChannels(channels), 2);
    EXPECT_EQ(GetLastErrorMessage(), failure);
}

TEST(Sdk, CurrentTimeIsTheWallClockInMilliseconds)
{
    auto const before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // Bracketed by two system_clock reads so the result must fall between them.
    auto const now = Helpers::Time::DateTimeAsMillisecondsFromEpoch();
    auto const after = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    EXPECT_GE(now, static_cast<TimeType>(before));
    EXPECT_LE(now, static_cast<TimeType>(after));
}

} // namespace
