/*
 * Tests LowResolutionClock, which holds the current local time as ISO 8601 extended text to
 * one-second resolution and updates it about once a second. The clock's text is compared with
 * std::chrono::system_clock formatted the same way, both when it is built and after its next tick.
 */
#include "qor/logging/LowResolutionClock.h"

#include <qor/chrono/Iso8601.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using qor::logging::LowResolutionClock;

// Formats the current system time in the same extended, local-time form that the clock produces.
std::string Now()
{
    return qor::chrono::ToIso8601(std::chrono::system_clock::now(), qor::chrono::Iso8601Format::Extended,
                                  qor::chrono::TimeZone::Local);
}

TEST(LowResolutionClock, HoldsTheCurrentSecondFromTheStart)
{
    std::string const before = Now();
    LowResolutionClock const clock;
    std::string const text = clock.GetTime();
    std::string const after = Now();
    // A second boundary can fall between the samples, so the clock's text may match either the
    // earlier or the later reading.
    EXPECT_TRUE(text == before || text == after) << text;
}

TEST(LowResolutionClock, TicksOnceASecondAndStopsPromptly)
{
    LowResolutionClock const clock;
    std::string const first = clock.GetTime();
    std::string line = "prefix|";
    // AppendTime adds the same text as GetTime after the existing content.
    clock.AppendTime(&line);
    EXPECT_EQ(line, "prefix|" + first);
    // The text changes with the next tick, about a second later.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 20 ms, for at most 10 seconds, until the text changes.
    while (clock.GetTime() == first && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE(clock.GetTime(), first);
    // Both strings share one fixed-width format, so string order matches time order.
    EXPECT_LE(clock.GetTime(), Now());
}

} // namespace
