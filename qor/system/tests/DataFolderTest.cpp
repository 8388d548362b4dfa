/*
 * Checks how the data folder and the user data directory are chosen on first use. Each case runs
 * the probe program in a fresh child process with exactly that case's environment and compares the
 * lines it prints. The cases cover the order QOR_DATA_DIR, then XDG_CONFIG_HOME, then HOME, then
 * the password entry, and finally the system folder for a user without an entry. They also show
 * that later environment changes are ignored, and that SetDataFolder replaces the folder while
 * keeping an existing variable and setting an unset one.
 */
#include "qor/system/DataFolder.h"

#include "qor/system/Environment.h"

#include "testing/Subprocess.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

// A user id without a password entry on any sane test machine.
constexpr uid_t UnknownUser = 54321;

// Each case runs the probe in a fresh process with exactly its environment,
// since the folders are computed once per process.
struct Case {
    char const* name;
    std::vector<std::string> environment;
    // Probe arguments, run in order; each printing step adds exactly one line to expected.
    std::vector<std::string> steps;
    std::string expected;
};

// A nonzero exit fails the case as well as wrong output, for example 2 from a failed setuid or 3
// from an unknown step.
void RunCases(std::vector<Case> const& cases)
{
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const outcome = testing_support::RunProcess(QOR_SYSTEM_PROBE, c.steps, c.environment);
        EXPECT_EQ(outcome.exit_code, 0);
        EXPECT_EQ(outcome.out, c.expected);
    }
}

TEST(DataFolder, FirstUseRules)
{
    RunCases({
        {"QOR_DATA_DIR wins",
         {"QOR_DATA_DIR=/tmp/x", "XDG_CONFIG_HOME=/cfg", "HOME=/home/u"},
         {"data", "user"},
         "data=/tmp/x\nuser=/cfg\n"},
        {"XDG_CONFIG_HOME", {"XDG_CONFIG_HOME=/cfg", "HOME=/home/u"}, {"data", "user"}, "data=/cfg/qor-noded\nuser=/cfg\n"},
        {"HOME only", {"HOME=/home/u"}, {"user", "data"}, "user=/home/u/.config\ndata=/home/u/.config/qor-noded\n"},
        {"HOME with separator", {"HOME=/home/u/"}, {"user"}, "user=/home/u/.config\n"},
        {"empty XDG_CONFIG_HOME", {"XDG_CONFIG_HOME=", "HOME=/home/u"}, {"user", "data"}, "user=\ndata=qor-noded\n"},
        {"empty HOME", {"HOME="}, {"user"}, "user=.config\n"},
        {"empty QOR_DATA_DIR", {"QOR_DATA_DIR=", "HOME=/h"}, {"data"}, "data=\n"},
    });
}

TEST(DataFolder, LaterEnvironmentChangesAreNotSeen)
{
    RunCases({
        {"QOR_DATA_DIR changed",
         {"QOR_DATA_DIR=/first"},
         {"data", "putenv=QOR_DATA_DIR=/second", "data"},
         "data=/first\ndata=/first\n"},
        {"HOME changed", {"HOME=/one"}, {"user", "putenv=HOME=/two", "user", "data"},
         "user=/one/.config\nuser=/one/.config\ndata=/one/.config/qor-noded\n"},
    });
}

TEST(DataFolder, SetDataFolderReplacesTheFolderAndKeepsTheVariable)
{
    RunCases({
        {"variable set", {"QOR_DATA_DIR=/b"}, {"set=/a", "env=QOR_DATA_DIR", "data"}, "QOR_DATA_DIR=/b\ndata=/a\n"},
        {"variable unset, before first use",
         {"HOME=/h"},
         {"set=/n", "env=QOR_DATA_DIR", "data"},
         "QOR_DATA_DIR=/n\ndata=/n\n"},
        {"after first use", {"HOME=/h"}, {"data", "set=/later", "data"}, "data=/h/.config/qor-noded\ndata=/later\n"},
    });
}

TEST(DataFolder, PasswordEntryIsTheLastResort)
{
    passwd const* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // With no variables at all, the home directory comes from the running user's password entry.
    RunCases({{"no variables", {}, {"user", "data"},
               "user=" + std::string(entry->pw_dir) + "/.config\ndata=" + entry->pw_dir + "/.config/qor-noded\n"}});
}

TEST(DataFolder, UserWithoutPasswordEntryFallsBackToTheSystemFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the probe as a user without a password entry";
    ASSERT_EQ(::getpwuid(UnknownUser), nullptr);
    std::string const uid = "uid=" + std::to_string(UnknownUser);
    RunCases({
        {"data folder", {}, {uid, "data", "user", "user"}, "data=/var/lib/qor-noded\nuser!system_error\nuser!system_error\n"},
        // A missing entry leaves errno at 0; the error still names a reason.
        {"appdata", {}, {uid, "appdata"}, "appdata!system_error:" + std::to_string(ENOENT) + "\n"},
    });
}

} // namespace
