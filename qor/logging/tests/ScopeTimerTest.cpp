/*
 * Tests how ScopeTimer formats elapsed times and how it logs a duration on the "ScopeTimings"
 * logger at its own level. The fixture saves that logger's levels before each test and restores
 * them afterwards. The capture from PipelineTest collects the records.
 */
#include "qor/logging/ScopeTimer.h"

#include "qor/logging/Logger.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace std::chrono_literals;
using qor::logging::Level;
using qor::logging::Logger;

TEST(ScopeTimerText, PicksAReadableUnit)
{
    // Each case passes through 1000 in a unit: 999ns stays in nanoseconds and 1000ns becomes
    // 1.000000us. The last case shows that 3600s has no larger unit.
    struct Case {
        std::chrono::nanoseconds elapsed;
        char const* expected;
    };
    Case const cases[] = {
        {0ns, "0.000000ns"},       {999ns, "999.000000ns"}, {1000ns, "1.000000us"},   {1500ns, "1.500000us"},
        {12500us, "12.500000ms"},  {999999ns, "999.999023us"}, {2500ms, "2.500000s"}, {3600s, "3600.000000s"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(qor::logging::detail::FormatElapsed(c.elapsed), c.expected);
    }
}

class ScopeTimer : public qor::logging::testing::PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        // Saved so that a level set by the test does not carry over into later tests.
        saved_levels_ = Logger::GetLevels("ScopeTimings");
    }
    void TearDown() override
    {
        Logger::SetLevels("ScopeTimings", saved_levels_);
        PipelineTest::TearDown();
    }

private:
    qor::logging::Levels saved_levels_;
};

TEST_F(ScopeTimer, LogsTheDurationOnScopeTimings)
{
    // Only Debug is enabled, so the Trace timer below is filtered out, which leaves exactly one
    // record.
    Logger::SetLevels("ScopeTimings", Level::Debug);
    { qor::logging::ScopeTimer timer("load", Level::Debug); }
    { qor::logging::ScopeTimer timer("filtered", Level::Trace); }
    auto const records = capture_.Records();
    ASSERT_EQ(records.size(), 1u);
    // The duration text always has six decimals and a unit, as in the formatting cases above.
    EXPECT_TRUE(std::regex_match(records[0].line, std::regex(R"(.*\|debug\|ScopeTimings\|load: \d+\.\d{6}(ns|us|ms|s))")))
        << records[0].line;
    // A debug timing record is expected to go out without a flush.
    EXPECT_FALSE(records[0].flush);
}

} // namespace
