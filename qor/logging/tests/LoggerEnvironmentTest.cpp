// Behaviour fixed once per process by the environment: each case runs the
// probe program in a fresh process with exactly the variables it names.
#include "testing/Subprocess.h"
#include "testing/TempDirTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <regex>

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Runs the probe program in a child process. Each run gets a temporary directory as its private
// data folder.
class LoggerEnvironment : public testing_support::TempDirTest {
protected:
    static testing_support::ProcessResult RunProbe(std::vector<std::string> const& args,
                                                   std::vector<std::string> const& environment)
    {
        // RunProcess starts QOR_LOGGING_PROBE with exactly the given environment, so no variable
        // leaks in from the test process.
        return testing_support::RunProcess(QOR_LOGGING_PROBE, args, environment);
    }

    // Every probe gets a private data folder, so nothing lands in a home directory.
    std::vector<std::string> Environment(std::vector<std::string> extra) const
    {
        // A new data folder is added to each call's environment on top of the variables the case
        // supplies.
        extra.push_back("QOR_DATA_DIR=" + (Dir() / "data").string());
        return extra;
    }
};

// Matches the record timestamp: an ISO 8601 local time ending in Z or in a numeric offset.
constexpr char kTime[] = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))";

// In the expected output, members of the variable apply in order and a later member wins: "*"
// after "a.b" resets a.b to error, while "a.b" after "*" keeps debug. Level texts are trimmed and
// parsed by prefix, so " info" and "errors" work, but "Info" is refused. A name is absent unless
// the variable names it, except for ScopeTimings.
TEST_F(LoggerEnvironment, LevelsVariableIsAppliedOnceAtLoad)
{
    std::string const error = R"(Failed to parse environment 'QOR_LOGGING_LEVELS' with error: )";
    std::string const untouched = "a.b absent\nScopeTimings [\"error\"]\ndefault [\"error\"]\nnew [\"error\"]\n";
    std::vector<std::string> const usual{"a.b", "ScopeTimings"};
    std::vector<std::string> const three{"x.y", "a.b", "c.d"};
    struct Case {
        char const* levels;  // null: variable unset
        std::string out;
        std::string err;     // a prefix of standard error, which holds at most one line
        std::vector<std::string> names;
    };
    // A parse failure writes one line to standard error but still exits with 0. The two three-name
    // cases show that members before the bad one stay applied.
    Case const cases[] = {
        {nullptr, untouched, "", usual},
        {"", untouched, "", usual},
        {R"({"*":[]})", "a.b absent\nScopeTimings []\ndefault []\nnew []\n", "", usual},
        {R"({"a.b":["debug"],"*":["error"]})",
         "a.b [\"error\"]\nScopeTimings [\"error\"]\ndefault [\"error\"]\nnew [\"error\"]\n", "", usual},
        {R"({"*":["warning"],"a.b":["debug"]})",
         "a.b [\"debug\"]\nScopeTimings [\"warning\"]\ndefault [\"warning\"]\nnew [\"warning\"]\n", "", usual},
        {R"({"a.b":[" info"]})",
         "a.b [\"info\"]\nScopeTimings [\"error\"]\ndefault [\"error\"]\nnew [\"error\"]\n", "", usual},
        {R"({"a.b":["errors","fatal "]})",
         "a.b [\"error\",\"fatal\"]\nScopeTimings [\"error\"]\ndefault [\"error\"]\nnew [\"error\"]\n", "",
         usual},
        {R"({"*":["trace","debug","info","warning","error","fatal"]})",
         "a.b absent\nScopeTimings [\"trace\",\"info\",\"debug\",\"warning\",\"error\",\"fatal\"]\n"
         "default [\"trace\",\"info\",\"debug\",\"warning\",\"error\",\"fatal\"]\n"
         "new [\"trace\",\"info\",\"debug\",\"warning\",\"error\",\"fatal\"]\n",
         "", usual},
        {R"({"ScopeTimings":["debug"]})",
         "a.b absent\nScopeTimings [\"debug\"]\ndefault [\"error\"]\nnew [\"error\"]\n", "", usual},
        {R"({"a.b":["Info"]})", untouched, error + "Failed to convert string into a flag: Info\n", usual},
        {R"(["info"])", untouched, error, usual},
        {R"({"a.b":[""]})", untouched, error + "string_view::substr\n", usual},
        {R"({"a.b":["info"])", untouched, error, usual},
        {R"({"a.b":["info"]} [])", untouched, error, usual},
        // Members before the fault stay applied; the rest is ignored.
        {R"({"x.y":["info"],"a.b":"info","c.d":["debug"]})",
         "x.y [\"info\"]\na.b absent\nc.d absent\ndefault [\"error\"]\nnew [\"error\"]\n", error, three},
        {R"({"x.y":["info"],"bad name":["info"],"c.d":["debug"]})",
         "x.y [\"info\"]\na.b absent\nc.d absent\ndefault [\"error\"]\nnew [\"error\"]\n",
         error + "The logger name was invalid, it should be a dot seperated name: bad name\n", three},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.levels ? c.levels : "(unset)");
        // Setting the path to "-" sends records to standard error, so no log folder is created for
        // these runs.
        std::vector<std::string> env{"QOR_LOGGING_PATH=-"};
        if (c.levels)
            env.push_back(std::string("QOR_LOGGING_LEVELS=") + c.levels);
        std::vector<std::string> args{"levels"};
        args.insert(args.end(), c.names.begin(), c.names.end());
        auto const result = RunProbe(args, Environment(env));
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
        if (c.err.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            // rfind with a start position of 0 checks only whether c.err is a prefix of standard
            // error.
            EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
            // Standard error must hold exactly one line: the parse error and nothing else.
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        }
    }
}

// With no variable, new loggers start at error. SetDefaultLevels(Default) then gives warning,
// error and fatal, the start-up set. When "*" is given, it becomes that start-up set instead. In
// both cases SetDefaultLevels(All) gives the same set as Default.
TEST_F(LoggerEnvironment, DefaultLevelsStartAtErrorAndRestoreTheStartupSet)
{
    struct Case {
        char const* levels;
        char const* out;
    };
    Case const cases[] = {
        {nullptr, "unset [\"error\"]\ndefault [\"warning\",\"error\",\"fatal\"]\ninfo-error [\"info\",\"error\"]\n"
                  "all [\"warning\",\"error\",\"fatal\"]\n"},
        // The "*" entry becomes the start-up set that "default" restores.
        {R"({"*":["info"]})", "unset [\"info\"]\ndefault [\"info\"]\ninfo-error [\"info\",\"error\"]\n"
                              "all [\"info\"]\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.levels ? c.levels : "(unset)");
        std::vector<std::string> env{"QOR_LOGGING_PATH=-"};
        if (c.levels)
            env.push_back(std::string("QOR_LOGGING_LEVELS=") + c.levels);
        auto const result = RunProbe({"defaults"}, Environment(env));
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
}

// Unset means data/logs inside the data folder. A directory path gets a log_0.txt file there. "-"
// and ":sys:" both put the record on standard error. A path that cannot be created prints one
// failure line and falls back to standard error.
TEST_F(LoggerEnvironment, PathVariableChoosesTheOutputter)
{
    std::string const record = std::string(kTime) + R"(\|error\|probe\|hello world)";
    // Makes "regular" a file, so "regular/sub" cannot be created as a directory.
    WriteFile("regular", "not a directory");
    struct Case {
        std::string path;  // empty: variable unset
        std::string err_pattern;
        std::string log_file;  // where the record must be, if on disk
    };
    Case const cases[] = {
        {"", "", (Dir() / "data/logs/log_0.txt").string()},
        {(Dir() / "custom/deeper").string(), "", (Dir() / "custom/deeper/log_0.txt").string()},
        {"-", record + "\n", ""},
        {":sys:", record + "\n", ""},
        {(Dir() / "regular/sub").string(), "Failed to get QOR logging output function: [^\n]+\n" + record + "\n", ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::string> env;
        if (!c.path.empty())
            env.push_back("QOR_LOGGING_PATH=" + c.path);
        auto const result = RunProbe({"log"}, Environment(env));
        ASSERT_EQ(result.exit_code, 0) << result.err;
        EXPECT_TRUE(std::regex_match(result.err, std::regex(c.err_pattern))) << result.err;
        if (c.log_file.empty()) {
            // Outputs that do not go to disk must leave no data/logs folder behind.
            EXPECT_FALSE(std::filesystem::exists(Dir() / "data/logs"));
            continue;
        }
        // First part of the process: the Start banner, then the record.
        std::string const banner = R"(#{12} Start \d{8}T\d{6}\.\d{9}(Z|[+-]\d{4}) #{12})";
        // The disk file starts with the Start banner (a compact timestamp between runs of twelve
        // '#') and then the record.
        EXPECT_TRUE(std::regex_match(ReadFile(c.log_file), std::regex(banner + "\n" + record + "\n")))
            << ReadFile(c.log_file);
        // Removes this case's folder. The first case creates data/logs, and without this removal
        // the later standard-error cases would fail their no-folder check.
        std::filesystem::remove_all(std::filesystem::path(c.log_file).parent_path());
    }
}

// ScopeTimings starts at error, so a debug ScopeTimer prints nothing until the variable enables
// debug for it. It then logs the scope name and a duration with six decimals and a unit.
TEST_F(LoggerEnvironment, ScopeTimerRecordsFollowTheScopeTimingsLevels)
{
    auto const quiet = RunProbe({"scope", "debug"}, Environment({"QOR_LOGGING_PATH=-"}));
    ASSERT_EQ(quiet.exit_code, 0);
    EXPECT_EQ(quiet.err, "");

    auto const loud = RunProbe({"scope", "debug"},
                               Environment({"QOR_LOGGING_PATH=-", R"(QOR_LOGGING_LEVELS={"ScopeTimings":["debug"]})"}));
    ASSERT_EQ(loud.exit_code, 0);
    EXPECT_TRUE(std::regex_match(loud.err, std::regex(std::string(kTime) +
                                                      R"(\|debug\|ScopeTimings\|load: \d+\.\d{6}(ns|us|ms|s)\n)")))
        << loud.err;
}

TEST_F(LoggerEnvironment, OnlyTheFirstPartOpenedInAProcessGetsTheStartBanner)
{
    // Both Disk outputters run in one process, in sequence. Their folders are under Dir(), and
    // ReadFile takes the same names relative to it.
    auto const result = RunProbe({"banner", (Dir() / "one").string(), (Dir() / "two").string()},
                                 Environment({"QOR_LOGGING_PATH=-"}));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(std::regex_match(ReadFile("one/log_0.txt"),
                                 std::regex(R"(#{12} Start \d{8}T\d{6}\.\d{9}(Z|[+-]\d{4}) #{12}\none\n)")))
        << ReadFile("one/log_0.txt");
    // The second folder gets only its line, with no banner.
    EXPECT_EQ(ReadFile("two/log_0.txt"), "two\n");
}

TEST_F(LoggerEnvironment, FlushedRecordSurvivesACrash)
{
    auto const result = RunProbe({"crash", (Dir() / "crash").string()}, Environment({"QOR_LOGGING_PATH=-"}));
    // The probe ends by abort. The expected text shows that the unflushed record, written first,
    // also reaches the file ahead of the flushed one.
    EXPECT_EQ(result.term_signal, SIGABRT) << result.err;
    EXPECT_THAT(ReadFile("crash/log_0.txt"), HasSubstr("buffered\nflushed\n"));
}

} // namespace
