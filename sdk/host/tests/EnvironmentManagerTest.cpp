/*
 * Tests the key=value environment store: EnvironmentManager loads a file when it is built, keeps
 * edits in memory, and writes them on Commit or, in read-write mode, on destruction, refusing any
 * commit that would lose data. ParseEnv and SaveEmulatedEnv are the text reader and writer beneath
 * it. FlashEnvTest passes values through LoadFlashEnv and SaveFlashEnv instead, pointing them at
 * shell scripts written into the test folder that record how they were called. The store lives in
 * a relative "store" subfolder, so one test can delete that folder to make writing fail.
 */
#include <halvoran/environment/EnvironmentManager.h>

#include <halvoran/platformconfiguration/Exception.h>

#include "HostTesting.h"
#include "testing/TempDirTest.h"
#include "testing/Unreadable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

namespace env = Halvoran::Environment;
using env::AccessMode;
using env::EnvironmentManager;

class EnvironmentManagerTest : public testing_support::TempDirTest {
protected:
    std::filesystem::path const file = "store/env.txt";

    void SetUp() override
    {
        TempDirTest::SetUp();
        std::filesystem::create_directory("store");
    }

    std::string Stored() { return ReadFile(file); }
};

TEST_F(EnvironmentManagerTest, MissingStoreIsCreatedEmpty)
{
    EnvironmentManager const manager(AccessMode::ReadWrite, file);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Stored(), "");
    EXPECT_FALSE(manager.Contains("serial"));
    try {
        manager.GetValue("serial");
        FAIL() << "no exception";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ(error.what(), "key does not exist in environment");
    }
}

TEST_F(EnvironmentManagerTest, StoreThatCannotBeCreatedFails)
{
    try {
        EnvironmentManager manager(AccessMode::ReadWrite, "missing/env.txt");
        FAIL() << "no exception";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ(error.what(), "Environment file could not be opened");
    }
}

TEST_F(EnvironmentManagerTest, FirstLineOfAKeyWinsAndSavingSortsKeys)
{
    // Holds a duplicate key a, with 1 on the earlier line, and a value that contains '='; only the
    // first '=' on a line separates key from value.
    WriteFile(file, "b=2\na=1\na=3\nc=x=y\n");
    {
        EnvironmentManager manager(AccessMode::ReadWrite, file);
        EXPECT_EQ(manager.GetValue("a"), "1");
        EXPECT_EQ(manager.GetValue("b"), "2");
        EXPECT_EQ(manager.GetValue("c"), "x=y");
        manager.Commit();
    }
    // Commit writes the keys sorted, so b=2 moves after a=1, and the later a=3 is gone.
    EXPECT_EQ(Stored(), "a=1\nb=2\nc=x=y\n");
}

TEST(EnvironmentParse, LineForms)
{
    struct Case {
        char const* name;
        std::string text;
        env::Values values;
    } const cases[] = {
        {"empty", "", {}},
        {"blank lines skipped", "\n\na=1\n\n", {{"a", "1"}}},
        {"empty key", "=v\n", {{"", "v"}}},
        {"empty value", "k=\n", {{"k", ""}}},
        {"no final line feed", "k=v", {{"k", "v"}}},
        {"carriage return kept", "k=v\r\n", {{"k", "v\r"}}},
        {"value ends at NUL", std::string("k=v\0w\n", 6), {{"k", "v"}}},
    };
    // The NUL case is built with an explicit length of 6, so the NUL and the w after it reach the
    // parser; a literal alone would stop at the NUL.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream input(c.text);
        EXPECT_EQ(env::ParseEnv(input), c.values);
    }
    // One line without '=' fails the whole parse, even after a valid a=1 line.
    std::istringstream bad("a=1\njunk\n");
    try {
        env::ParseEnv(bad);
        FAIL() << "no exception";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ(error.what(), "Could not understand env entry 'junk', aborting env processing");
    }
    std::ostringstream written;
    // Keys are written sorted, and an empty value still keeps its '='.
    env::SaveEmulatedEnv({{"b", "2"}, {"a", ""}}, written);
    EXPECT_EQ(written.str(), "a=\nb=2\n");
}

TEST_F(EnvironmentManagerTest, MalformedStoreFailsAndStaysAsItWas)
{
    WriteFile(file, "ipaddr=10.0.0.1\ngarbage\n");
    // Construction throws, so no manager exists whose destructor could rewrite the file.
    EXPECT_THROW(EnvironmentManager(AccessMode::ReadWrite, file), std::runtime_error);
    EXPECT_EQ(Stored(), "ipaddr=10.0.0.1\ngarbage\n");
}

// A store that is there but cannot be read holds entries the manager never
// saw: a commit of the values in memory alone would drop them.
TEST_F(EnvironmentManagerTest, UnreadableStoreRefusesEveryCommit)
{
    std::string const stored = "bootcmd=run distro_bootcmd\nethaddr=de:ad:be:ef:00:01\nserial=A1|B2\n";
    WriteFile(file, stored);
    testing_support::MakeUnreadable(file);
    {
        testing_support::WithoutFileOverride const asUser;
        EnvironmentManager manager(AccessMode::ReadWrite, file);
        // Nothing was read, so the manager starts with no values even though the file holds
        // serial.
        EXPECT_FALSE(manager.Contains("serial"));
        manager.SetValue("ipaddr", "10.0.0.140");
        try {
            manager.Commit();
            FAIL() << "no exception";
        } catch (std::runtime_error const& error) {
            EXPECT_STREQ(error.what(), "Can't commit over an environment file that could not be read");
        }
        // A commit is still refused after Rollback while the file cannot be read.
        manager.Rollback();
        EXPECT_THROW(manager.Commit(), std::runtime_error);
        // The destructor's commit is refused as well.
    }
    testing_support::MakeReadable(file);
    // The refused commits, including the destructor's, left the file exactly as it was.
    EXPECT_EQ(Stored(), stored);
    {
        EnvironmentManager manager(AccessMode::ReadWrite, file);
        manager.SetValue("ipaddr", "10.0.0.140");
        manager.Commit();
    }
    // Once readable, the file's entries are kept and ipaddr lands in key order between ethaddr and
    // serial.
    EXPECT_EQ(Stored(), "bootcmd=run distro_bootcmd\nethaddr=de:ad:be:ef:00:01\nipaddr=10.0.0.140\nserial=A1|B2\n");
}

TEST_F(EnvironmentManagerTest, DestructorCommitsOnlyInReadWriteMode)
{
    WriteFile(file, "a=1\n");
    {
        EnvironmentManager manager(AccessMode::ReadOnly, file);
        manager.SetValue("b", "2");
        manager.Delete("a");
        try {
            manager.Commit();
            FAIL() << "no exception";
        } catch (std::runtime_error const& error) {
            EXPECT_STREQ(error.what(), "Can't commit to a read only file");
        }
        // A read-only manager still applies edits in memory; only writing them is refused, so b
        // reads back as 2.
        EXPECT_EQ(manager.GetValue("b"), "2");
    }
    // The read-only manager's destructor wrote nothing, so a=1 survived the Delete.
    EXPECT_EQ(Stored(), "a=1\n");
    {
        EnvironmentManager manager(AccessMode::ReadWrite, file);
        manager.SetValue("b", "2");
        manager.Delete("a");
        // Deleting a key that was never there is allowed and changes nothing.
        manager.Delete("never");
    }
    EXPECT_EQ(Stored(), "b=2\n");
}

TEST_F(EnvironmentManagerTest, SetAndDeleteUndoEachOther)
{
    {
        EnvironmentManager manager(AccessMode::ReadWrite, file);
        manager.SetValue("k", "v");
        manager.Delete("k");
        EXPECT_FALSE(manager.Contains("k"));
        manager.SetValue("j", "w");
        manager.Delete("j");
        // A deleted key can be set again; only the last state of each key is written.
        manager.SetValue("j", "x");
    }
    EXPECT_EQ(Stored(), "j=x\n");
}

TEST_F(EnvironmentManagerTest, RollbackReloadsButKeepsThePendingCommit)
{
    WriteFile(file, "a=1\n");
    {
        EnvironmentManager manager(AccessMode::ReadWrite, file);
        manager.SetValue("a", "2");
        // The file changes behind the manager after it loaded a=1, so Rollback has to reread the
        // file to see a=3 and z=9.
        WriteFile(file, "a=3\nz=9\n");
        manager.Rollback();
        EXPECT_EQ(manager.GetValue("a"), "3");
        EXPECT_EQ(manager.GetValue("z"), "9");
    }
    // Still had changes: rewrites the reloaded values.
    EXPECT_EQ(Stored(), "a=3\nz=9\n");
}

TEST_F(EnvironmentManagerTest, RefusesEntriesThatCannotRoundTrip)
{
    EnvironmentManager manager(AccessMode::ReadWrite, file);
    struct Case {
        char const* name;
        std::string key;
        std::string value;
    } const cases[] = {
        {"empty key", "", "v"},
        {"equals sign in key", "a=b", "v"},
        {"line feed in key", "a\nb", "v"},
        {"blank in key", "a b", "v"},
        {"line feed in value", "bootcmd", "x\nipaddr=1.2.3.4"},
        {"NUL in value", "k", std::string("a\0b", 3)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(manager.SetValue(c.key, c.value), std::invalid_argument);
    }
    // None of the refused entries reached memory, so this commit writes an empty store.
    manager.Commit();
    EXPECT_EQ(Stored(), "");
}

TEST_F(EnvironmentManagerTest, CommitReplacesTheFileAndReportsFailure)
{
    {
        EnvironmentManager manager(AccessMode::ReadWrite, file);
        manager.SetValue("ipaddr", "10.0.0.140");
        manager.Commit();
        // After Commit the folder holds one entry, so no temporary file is left next to env.txt.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("store"), {}), 1);

        std::filesystem::remove_all("store");
        manager.SetValue("netmask", "255.255.255.0");
        // With its folder gone the file cannot be created, and the error has a
        // platform-configuration type rather than a plain runtime_error.
        EXPECT_THROW(manager.Commit(), Halvoran::PlatformConfiguration::file_create_error);
    }
    // The scope ended without the process terminating, so the destructor let no exception out, and
    // no store file appeared.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(EnvironmentManagerTest, DefaultStoreIsInTheWorkingDirectory)
{
    {
        // Without a path the store is env.txt in the working directory, the same file Load reads.
        EnvironmentManager manager(AccessMode::ReadWrite);
        manager.SetValue("serial", "A|B");
    }
    EXPECT_EQ(ReadFile("env.txt"), "serial=A|B\n");
    EXPECT_EQ(env::Load().at("serial"), "A|B");
}

class FlashEnvTest : public testing_support::TempDirTest {
protected:
    // Paths for the print and set programs, both inside the test folder, so the tests never run
    // the system's own tools.
    env::FlashCommands Commands() const
    {
        return {(Dir() / "fw_printenv").string(), (Dir() / "fw_setenv").string()};
    }
    // A stand-in fw_setenv that records its arguments and its script.
    void RecordingSetenv(int exitCode)
    {
        // The script writes its arguments one per line to args, copies the file named by its
        // second argument to script, then exits with exitCode.
        host_testing::WriteScript(Dir() / "fw_setenv", "printf '%s\\n' \"$@\" > '" + (Dir() / "args").string() +
                                                           "'\ncat \"$2\" > '" + (Dir() / "script").string() +
                                                           "'\nexit " + std::to_string(exitCode) + "\n");
    }
};

TEST_F(FlashEnvTest, LoadReadsFwPrintenv)
{
    host_testing::WriteScript(Dir() / "fw_printenv", "printf 'ipaddr=10.0.0.5\\nserial=A|B\\n'\necho noise >&2\n");
    // Only standard output is parsed; the line printed to standard error is ignored.
    EXPECT_EQ(env::LoadFlashEnv(Commands()), (env::Values{{"ipaddr", "10.0.0.5"}, {"serial", "A|B"}}));

    host_testing::WriteScript(Dir() / "fw_printenv", "exit 3\n");
    try {
        env::LoadFlashEnv(Commands());
        FAIL() << "no exception";
    } catch (std::runtime_error const& error) {
        // The exit code, 3 here, becomes part of the message.
        EXPECT_STREQ(error.what(), "Error (3) reading from env");
    }
}

TEST_F(FlashEnvTest, SaveRunsFwSetenvWithAScript)
{
    RecordingSetenv(0);
    env::SaveFlashEnv({{"b", "2"}, {"a", "1 and more"}}, {"old", "older"}, Commands());
    auto const args = ReadFile(Dir() / "args");
    ASSERT_EQ(args.rfind("--script\n", 0), 0u) << args;
    // args is "--script\n" (9 characters), then the path, then a final line feed, so the path
    // starts at 9 and is size - 10 characters long.
    std::filesystem::path const script = args.substr(9, args.size() - 10);
    EXPECT_EQ(script.parent_path(), std::filesystem::temp_directory_path());
    EXPECT_EQ(script.filename().string().size(), 36u);
    // The script file is gone once SaveFlashEnv returns; only the copy made while it ran remains.
    EXPECT_FALSE(std::filesystem::exists(script));
    // Set lines come first, sorted by key as "key value" with the spaces inside the value kept,
    // then each removed name alone on its own line, in the order given.
    EXPECT_EQ(ReadFile(Dir() / "script"), "a 1 and more\nb 2\nold\nolder\n");
}

TEST_F(FlashEnvTest, SaveReportsFailureAndRemovesTheScript)
{
    RecordingSetenv(1);
    try {
        env::SaveFlashEnv({{"a", "1"}}, {}, Commands());
        FAIL() << "no exception";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ(error.what(), "Setting interfaces in FlashEnv failed");
    }
    auto const args = ReadFile(Dir() / "args");
    // The script is removed on the failure path as well.
    EXPECT_FALSE(std::filesystem::exists(args.substr(9, args.size() - 10)));
}

TEST_F(FlashEnvTest, SaveRefusesInjectedLinesBeforeRunningAnything)
{
    RecordingSetenv(0);
    EXPECT_THROW(env::SaveFlashEnv({{"ipaddr", "10.0.0.1\nbootcmd run evil"}}, {}, Commands()),
                 std::invalid_argument);
    EXPECT_THROW(env::SaveFlashEnv({}, {"bootcmd\nbootdelay 0"}, Commands()), std::invalid_argument);
    EXPECT_THROW(env::SaveFlashEnv({{"boot cmd", "x"}}, {}, Commands()), std::invalid_argument);
    // No args file exists, so fw_setenv never ran for any of the three calls.
    EXPECT_FALSE(std::filesystem::exists(Dir() / "args"));
}

} // namespace
