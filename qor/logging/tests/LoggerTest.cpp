/*
 * Tests the process-wide Logger registry. Handles built with one name share one set of levels, and
 * "*" is reserved: it cannot be registered or looked up, but SetLevels accepts it to change every
 * logger registered so far. The registry outlives each test, so tests use Unique names and restore
 * the ScopeTimings levels they change. The last test checks that Filter and SetLevels can run on
 * different threads at once.
 */
#include "qor/logging/Logger.h"

#include "Capture.h"

#include "testing/MessageOf.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using qor::logging::Level;
using qor::logging::Levels;
using qor::logging::Logger;
using qor::logging::Name;
using qor::logging::testing::Unique;

using testing_support::MessageOf;

TEST(Logger, HandlesOfOneNameShareOneLogger)
{
    std::string const share = Unique("test.share");
    Logger first(Name(share), Level::Info);
    Logger second(Name(share), Level::Fatal);  // exists already: its levels stay
    EXPECT_EQ(second.GetLevels(), Levels(Level::Info));
    first.SetLevels(Level::Warning | Level::Error);
    EXPECT_EQ(second.GetLevels(), Level::Warning | Level::Error);
    // The static overload looks up the levels by name without needing a handle.
    EXPECT_EQ(Logger::GetLevels(share), Level::Warning | Level::Error);

    Logger moved(std::move(first));
    EXPECT_EQ(first.GetName(), Name(share));  // a moved-from handle stays usable
    Logger assigned(Name(Unique("test.other")), Level::Info);
    // Copy assignment retargets the handle to the other name.
    assigned = moved;
    EXPECT_EQ(assigned.GetName(), Name(share));
}

TEST(Logger, ExistsOnlyForRegisteredNames)
{
    std::string const name = Unique("test.exists");
    EXPECT_FALSE(Logger::Exists(name));
    Logger logger(Name(name), Level::Info);
    EXPECT_TRUE(Logger::Exists(name));
    // "*" is never a registered name, whatever has been created.
    EXPECT_FALSE(Logger::Exists("*"));
}

TEST(Logger, RefusesTheStarAndUnknownNames)
{
    // MessageOf runs the lambda, and the test compares the message of the std::invalid_argument it
    // expects to be thrown.
    EXPECT_EQ(MessageOf<std::invalid_argument>([] { Logger logger(Name("*")); }),
              "Loggers cannot be created with the \"*\" special name.");
    EXPECT_FALSE(Logger::Exists("*"));
    // Both GetLevels and SetLevels by name throw for names that are not registered, "*" included
    // for GetLevels, and a failed call does not create the name.
    EXPECT_EQ(MessageOf<std::invalid_argument>([] { Logger::GetLevels("test.unknown"); }),
              "The logger doesn't exist so cannot GetLevels, use Logger::Exists to check for the existence of a "
              "Logger first: test.unknown");
    EXPECT_EQ(MessageOf<std::invalid_argument>([] { Logger::GetLevels("*"); }),
              "The logger doesn't exist so cannot GetLevels, use Logger::Exists to check for the existence of a "
              "Logger first: *");
    EXPECT_EQ(MessageOf<std::invalid_argument>([] { Logger::SetLevels("test.unknown", Level::Info); }),
              "The logger doesn't exist so cannot SetLevels, use Logger::Exists to check for the existence of a "
              "Logger first: test.unknown");
    EXPECT_FALSE(Logger::Exists("test.unknown"));
}

TEST(Logger, StarChangesEveryRegisteredLoggerButNotLaterOnes)
{
    Logger a(Name(Unique("test.star.a")), Level::Info);
    Logger b(Name(Unique("test.star.b")), Level::Debug);
    // The defaults are saved to show that "*" leaves them alone. ScopeTimings is saved because "*"
    // changes it too and other tests depend on its levels.
    Levels const defaults = Logger::GetDefaultLevels();
    Levels const scope_timings = Logger::GetLevels("ScopeTimings");
    Logger::SetLevels("*", Level::Fatal);
    EXPECT_EQ(a.GetLevels(), Levels(Level::Fatal));
    EXPECT_EQ(b.GetLevels(), Levels(Level::Fatal));
    EXPECT_EQ(Logger::GetLevels("ScopeTimings"), Levels(Level::Fatal));
    // A logger created after the "*" change gets the default levels, not Fatal.
    EXPECT_EQ(Logger(Name(Unique("test.star.later"))).GetLevels(), defaults);
    Logger::SetLevels("ScopeTimings", scope_timings);
}

TEST(Logger, PrintsNameAndLevels)
{
    std::string const name = Unique("test.print");
    Logger logger(Name(name), Level::Error | Level::Fatal);
    std::ostringstream stream;
    stream << logger;
    EXPECT_EQ(stream.str(), R"({"name":")" + name + R"(","levels":["error","fatal"]})");
}

TEST(Logger, LevelsChangeWhileOtherThreadsFilter)
{
    // The level byte is read without the registry lock; a change must never
    // tear or block a record in flight.
    Logger logger(Name(Unique("test.race")), Level::Trace);
    std::atomic<bool> stop{false};
    // Calls Filter in a tight loop while the main thread keeps switching the levels.
    std::thread reader([&] {
        while (!stop)
            (void)logger.Filter(logger.GetName(), Level::Error);
    });
    for (int i = 0; i < 10000; ++i)
        logger.SetLevels(i % 2 ? Levels(Level::Trace) : Levels(Level::Fatal));
    stop = true;
    reader.join();
    EXPECT_EQ(logger.GetLevels(), Levels(Level::Trace));
}

} // namespace
