/*
 * Tests three layers of the logging pipeline: RawFormatter's placeholder expansion,
 * Logger::Functor's appending of argument text, and Logger::Log's path through the filter, the
 * formatter and the outputter. Expand wraps each argument string in a Functor and runs
 * RawFormatter on a line that may already hold a prefix, so the tests can see both what is
 * appended and what is replaced. The PipelineTest fixture's capture_ collects each emitted record
 * with its line and its flush flag.
 */
#include "qor/logging/Formatter.h"

#include "qor/logging/Logger.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <regex>
#include <string_view>

namespace {

using qor::logging::Level;
using qor::logging::Logger;
using qor::logging::Name;
using qor::logging::testing::Unique;

// The line is taken by value so a test can pass a prefix. The result shows whether RawFormatter
// appended to that prefix or replaced it.
std::string Expand(char const* format, std::vector<std::string> const& args, std::string line = "")
{
    std::vector<Logger::Functor> functors;
    for (auto const& arg : args)
        functors.emplace_back(arg);
    // RawFormatter writes into *line. On success it appends after the prefix. On a bad format it
    // overwrites everything, as the second test checks.
    qor::logging::RawFormatter(&line, format, boost::span<Logger::Functor const>(functors.data(), functors.size()));
    return line;
}

TEST(RawFormatter, ExpandsNumberedPlaceholdersAndPercentSigns)
{
    struct Case {
        char const* format;
        char const* expected;
    };
    // "%%" gives one percent sign, and a placeholder may be reused or reordered. Leading zeros
    // still parse, so "%00%-%01%" gives "a-b". The empty format appends nothing.
    Case const cases[] = {
        {"%0%%1%", "ab"},         {"%1% %0% %1%", "b a b"}, {"100%%", "100%"}, {"%%d", "%d"},
        {"plain", "plain"},       {"", ""},                 {"%1%", "b"},      {"%00%-%01%", "a-b"},
        {"x%0%y", "xay"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.format);
        // Each result must keep the "kept|" prefix in front of the expansion.
        EXPECT_EQ(Expand(c.format, {"a", "b"}, "kept|"), std::string("kept|") + c.expected);
    }
}

TEST(RawFormatter, BadFormatReplacesTheWholeLine)
{
    struct Case {
        char const* format;
        std::vector<std::string> args;
        char const* expected;
    };
    // Each fault yields the same shape: ERROR, the quoted format, a colon, then the arguments
    // joined by ", ". The faults are an index past the argument count, a placeholder with no
    // closing percent, a non-digit index, a lone percent sign, and an index too large to parse.
    // With no arguments the tail after the colon is empty.
    Case const cases[] = {
        {"%2%", {"a", "b"}, R"(ERROR: "%2%": a, b)"},
        {"end %0", {"a", "b"}, R"(ERROR: "end %0": a, b)"},
        {"%x%", {"a", "b"}, R"(ERROR: "%x%": a, b)"},
        {"lone %", {"a", "b"}, R"(ERROR: "lone %": a, b)"},
        {"Value %1%", {"abc"}, R"(ERROR: "Value %1%": abc)"},
        {"%0%", {}, R"(ERROR: "%0%": )"},
        {"%99999999999999999999999%", {"a"}, R"(ERROR: "%99999999999999999999999%": a)"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.format);
        // The expected text has no "time|level|name|" prefix, so a bad format replaces the whole
        // line rather than appending to it.
        EXPECT_EQ(Expand(c.format, c.args, "time|level|name|"), c.expected);
    }
}

TEST(LoggerFunctor, AppendsTextsAndNumbers)
{
    std::string line;
    std::string const text = "string";
    std::string_view const view = "view";
    char const* pointer = "pointer";
    char buffer[16] = "buffer";
    // Strings, views, pointers, char arrays, literals, integers and doubles are all accepted. Each
    // call appends its text with no separator, and -1.5 prints as "-1.5".
    Logger::Functor{text}(&line);
    Logger::Functor{view}(&line);
    Logger::Functor{pointer}(&line);
    Logger::Functor{buffer}(&line);
    Logger::Functor{"literal"}(&line);
    Logger::Functor{42}(&line);
    Logger::Functor{-1.5}(&line);
    EXPECT_EQ(line, "stringviewpointerbufferliteral42-1.5");
}

using LoggerLog = qor::logging::testing::PipelineTest;

TEST_F(LoggerLog, WritesTimeLevelNameAndMessage)
{
    Logger logger(Name(Unique("test.format.line")), Level::Trace);
    std::string temporary = "moved";
    // A temporary, an lvalue string and a literal are each captured and expanded in order.
    logger.Log(Level::Info, "%0% and %1% and %2%", std::string("temporary"), temporary, "literal");
    auto const records = capture_.Records();
    ASSERT_EQ(records.size(), 1u);
    // The line is time|level|name|message. The time is ISO 8601 with either Z or a numeric offset.
    // The regex expects Unique to have added a ".run" and digits suffix to the name.
    EXPECT_TRUE(std::regex_match(
        records[0].line,
        std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)\|info\|test\.format\.line\.run\d+\|temporary and moved and literal)")))
        << records[0].line;
}

TEST_F(LoggerLog, FlushesErrorAndFatalRecordsOnly)
{
    Logger logger(Name(Unique("test.format.flush")), Level::Trace);
    // Trace is enabled, so all six records pass the filter. Only the error and fatal records carry
    // the flush flag.
    for (Level level : {Level::Trace, Level::Debug, Level::Info, Level::Warning, Level::Error, Level::Fatal})
        logger.Log(level, "x");
    std::vector<bool> flushes;
    for (auto const& record : capture_.Records())
        flushes.push_back(record.flush);
    EXPECT_EQ(flushes, (std::vector<bool>{false, false, false, false, true, true}));
}

TEST_F(LoggerLog, BadFormatIsOutputInPlaceOfTheRecord)
{
    Logger logger(Name(Unique("test.format.bad")), Level::Trace);
    // Only one argument is given, so index 1 is out of range and the error text becomes the
    // record. The record is still flushed, because its level is Error.
    logger.Log(Level::Error, "Value %1%", "abc");
    auto const records = capture_.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].line, R"(ERROR: "Value %1%": abc)");
    EXPECT_TRUE(records[0].flush);
}

TEST_F(LoggerLog, FilteredRecordReachesNeitherFormatterNorOutputter)
{
    std::string const name = Unique("test.format.filtered");
    Logger logger(Name(name), Level::Error);
    int formatted = 0;
    // This formatter never writes to the line, so the kept record's line is empty. The filtered
    // Info record must not reach it at all.
    qor::logging::SetFormatter([&formatted](std::string*, Name const&, Level, char const*, Logger::Functor const*,
                                            unsigned long) { ++formatted; });
    logger.Log(Level::Info, "dropped %0%", "argument");
    EXPECT_EQ(formatted, 0);
    EXPECT_TRUE(capture_.Records().empty());

    logger.Log(Level::Error, "kept");
    EXPECT_EQ(formatted, 1);
    // Passing nullptr brings back the default formatter for the next record.
    qor::logging::SetFormatter(nullptr);
    logger.Log(Level::Error, "default again");
    auto const records = capture_.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].line, "");
    EXPECT_TRUE(records[1].line.ends_with("|error|" + name + "|default again"));
}

TEST_F(LoggerLog, LevelWithoutTextThrowsToTheCaller)
{
    Logger logger(Name(Unique("test.format.unknown")), Level::Trace);
    // The value 64 has no entry in the level text table. The conversion throws out of Log before
    // anything reaches the outputter.
    EXPECT_THROW(logger.Log(static_cast<Level>(64), "x"), std::invalid_argument);
    EXPECT_TRUE(capture_.Records().empty());
}

} // namespace
