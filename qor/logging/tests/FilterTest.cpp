/*
 * Tests the filter stage of the logging pipeline. It checks the default ExactOrGreaterFilter on
 * its own, then replacing the filter, formatter and outputter hooks through setters and getters,
 * including while other threads log. The PipelineTest fixture captures output and restores every
 * hook after each test.
 */
#include "qor/logging/Filter.h"

#include "qor/logging/Logger.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using qor::logging::ExactOrGreaterFilter;
using qor::logging::Level;
using qor::logging::Levels;
using qor::logging::Logger;
using qor::logging::Name;
using qor::logging::testing::Unique;

TEST(ExactOrGreaterFilter, PassesLevelsFromTheLowestSetRecordLevelUp)
{
    Name const name("test.filter");
    Level const all[] = {Level::None, Level::Trace, Level::Debug, Level::Info, Level::Warning, Level::Error,
                         Level::Fatal};
    struct Case {
        char const* what;
        Levels levels;
        std::vector<Level> passing;
    };
    // The lowest level in a set is the threshold: "trace and fatal" passes everything from Trace
    // up, and Level::None passes in no case.
    Case const cases[] = {
        {"warning only", Levels(Level::Warning), {Level::Warning, Level::Error, Level::Fatal}},
        {"trace and fatal",
         Level::Trace | Level::Fatal,
         {Level::Trace, Level::Debug, Level::Info, Level::Warning, Level::Error, Level::Fatal}},
        {"empty", Levels(), {}},
        {"bit 6 only", Levels::FromValue(64), {}},
        {"bit 7 only", Levels::FromValue(128), {}},
        {"error", Levels(Level::Error), {Level::Error, Level::Fatal}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        for (Level level : all) {
            // Expectation comes from membership in the case's list, so each of the seven levels is
            // checked both for passing and for being dropped.
            bool const expected = std::find(c.passing.begin(), c.passing.end(), level) != c.passing.end();
            EXPECT_EQ(ExactOrGreaterFilter(name, level, c.levels), expected) << static_cast<int>(level);
        }
    }
}

using Filter = qor::logging::testing::PipelineTest;

TEST_F(Filter, CustomFilterDecidesAndAnEmptyOneRestoresTheDefault)
{
    std::string const name = Unique("test.filter.custom");
    // A Fatal-only logger, so the default filter would drop the Debug record below.
    Logger logger(Name(name), Level::Fatal);
    std::vector<std::string> seen;
    qor::logging::SetFilter([&seen](Name const& name, Level level, Levels const& levels) {
        seen.push_back(name.GetText() + "/" + qor::type::ToString(level) + "/" + std::to_string(levels.GetValue()));
        // Passes everything and records the arguments it was called with.
        return true;
    });
    logger.Log(Level::Debug, "passes");
    // nullptr reinstalls the default filter, which drops Debug records for this logger.
    qor::logging::SetFilter(nullptr);
    logger.Log(Level::Debug, "dropped");
    logger.Log(Level::Fatal, "passes again");

    // The custom filter ran exactly once, and the logger's level set reads as 32.
    EXPECT_EQ(seen, std::vector<std::string>{name + "/debug/32"});
    auto const records = capture_.Records();
    ASSERT_EQ(records.size(), 2u);
    // The default formatter ends each line with the level, the logger name and the text, separated
    // by '|'.
    EXPECT_TRUE(records[0].line.ends_with("|debug|" + name + "|passes"));
    EXPECT_TRUE(records[1].line.ends_with("|fatal|" + name + "|passes again"));
}

// Code that assigns through a getter, as callers of the hooks do, replaces
// the hook; a converted copy keeps calling the function it was taken from.
TEST_F(Filter, AssigningThroughTheGettersReplacesEachHook)
{
    Logger logger(Name(Unique("test.hooks.assign")), Level::Fatal);
    std::vector<std::string> lines;
    // Assigning through the hook calls the matching setter, so the new function applies to every
    // logger.
    qor::logging::GetFilter() = [](Name const&, Level, Levels const&) { return true; };
    qor::logging::GetFormatter() = [](std::string* line, Name const&, Level, char const* format,
                                      Logger::Functor const*, unsigned long) { line->append(format); };
    qor::logging::GetOutputter() = [&lines](std::unique_ptr<std::string> line, bool) { lines.push_back(*line); };
    logger.Log(Level::Debug, "through the getters");

    // Converting the hook yields the function installed now, which stays callable after the hook
    // is replaced.
    qor::logging::OutputterFunction const copy = qor::logging::GetOutputter();
    qor::logging::GetOutputter() = capture_.Outputter();
    // Reaches the lines vector, not the capture, even though the capture is installed by now.
    copy(std::make_unique<std::string>("through the copy"), false);
    qor::logging::GetFilter() = nullptr;
    logger.Log(Level::Debug, "dropped by the default filter");
    logger.Log(Level::Fatal, "kept");

    EXPECT_EQ(lines, (std::vector<std::string>{"through the getters", "through the copy"}));
    auto const records = capture_.Records();
    ASSERT_EQ(records.size(), 1u);
    // The formatter assigned above is still in place, so the kept record is just its text.
    EXPECT_EQ(records[0].line, "kept");
}

TEST_F(Filter, HooksAreReplacedWhileOtherThreadsLog)
{
    Logger const logger(Name(Unique("test.hooks.race")), Level::Trace);
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::atomic<int> logged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // Each thread stops after 20000 records or as soon as the main thread sets stop.
            for (int n = 0; n < 20000 && !stop.load(); ++n) {
                logger.Log(Level::Info, "record %0%", n);
                // Counted only after Log returns, so every counted record has already reached some
                // outputter.
                ++logged;
            }
        });
    }
    for (int round = 0; round < 200; ++round) {
        // Each round installs a new counting outputter; all of them share the one written counter.
        qor::logging::GetOutputter() = [&written](std::unique_ptr<std::string>, bool) { ++written; };
        // Alternates between the default filter and one that passes everything; a Trace logger's
        // Info records pass both.
        qor::logging::GetFilter() = round % 2 == 0 ? qor::logging::FilterFunction(nullptr)
                                                   : [](Name const&, Level, Levels const&) { return true; };
    }
    // Set after the last replacement, so the last counting outputter stays installed until the
    // threads finish.
    stop = true;
    for (auto& thread : threads)
        thread.join();
    // Every record reached one outputter or the other.
    EXPECT_EQ(written.load() + static_cast<int>(capture_.Records().size()), logged.load());
}

} // namespace
