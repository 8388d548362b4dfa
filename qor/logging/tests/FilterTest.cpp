#include "qor/logging/Filter.h"

#include "qor/logging/Logger.h"

#include "Capture.h"

#include <gtest/gtest.h>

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
            bool const expected = std::find(c.passing.begin(), c.passing.end(), level) != c.passing.end();
            EXPECT_EQ(ExactOrGreaterFilter(name, level, c.levels), expected) << static_cast<int>(level);
        }
    }
}

using Filter = qor::logging::testing::PipelineTest;

TEST_F(Filter, CustomFilterDecidesAndAnEmptyOneRestoresTheDefault)
{
    std::string const name = Unique("test.filter.custom");
    Logger logger(Name(name), Level::Fatal);
    std::vector<std::string> seen;
    qor::logging::SetFilter([&seen](Name const& name, Level level, Levels const& levels) {
        seen.push_back(name.GetText() + "/" + qor::type::ToString(level) + "/" + std::to_string(levels.GetValue()));
        return true;
    });
    logger.Log(Level::Debug, "passes");
    qor::logging::SetFilter(nullptr);
    logger.Log(Level::Debug, "dropped");
    logger.Log(Level::Fatal, "passes again");

    EXPECT_EQ(seen, std::vector<std::string>{name + "/debug/32"});
    auto const records = capture_.Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].line.ends_with("|debug|" + name + "|passes"));
    EXPECT_TRUE(records[1].line.ends_with("|fatal|" + name + "|passes again"));
}

} // namespace
