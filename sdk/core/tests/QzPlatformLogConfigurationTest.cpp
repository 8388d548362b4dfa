/*
 * Tests QzPlatformLogConfiguration, which keeps the log severity, the console switch and
 * file-count and file-size limits in LogSettings.json inside a log directory, written through an
 * encrypting file store. Make builds one from fixed arguments (Debug, console on, 3 files, 1000
 * bytes); a usable settings file overrides them, otherwise the arguments are used and, in most
 * cases, saved, and a warning is left that TakeLoadWarning hands out once. CountingStore counts
 * the store's writes, so tests can see whether a call saved anything. Later tests change the
 * encryption key, make the file or key unreadable, and let saves fail or be killed, running the
 * risky parts in child processes.
 */
#include <halvoran/application/core/QzPlatformLogConfiguration.h>

#include <halvoran/application/core/AES256XTSEncryptedFileManager.h>
#include <halvoran/application/core/Filesystem.h>
#include <halvoran/encryption/Encryption.h>

#include "RecordingLog.h"
#include "testing/Subprocess.h"
#include "testing/TempDirTest.h"
#include "testing/TracedChild.h"
#include "testing/Unreadable.h"

#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <vector>

#include <sys/resource.h>

namespace {
namespace core = Halvoran::Application::Core;
namespace fs = boost::filesystem;
using core::QzLogSeverity;
using testing::HasSubstr;

// Counts the store's writes, so tests see when the settings were saved.
class CountingStore : public core::AES256XTSEncryptedFileManager {
public:
    // Built on a real Filesystem, so the files it writes end up on disk where the tests read them.
    CountingStore() : AES256XTSEncryptedFileManager(std::make_shared<core::Filesystem>()) {}
    void Write(path const& file, std::string const& text) override
    {
        ++writes;
        // Counts first and then delegates, so the file is still written as usual.
        AES256XTSEncryptedFileManager::Write(file, text);
    }
    int writes = 0;
};

class QzPlatformLogConfigurationTest : public testing_support::TempDirTest {
protected:
    std::unique_ptr<core::QzPlatformLogConfiguration> Make(fs::path const& location = "logs")
    {
        // Shares store_ with the test, so every save this object makes shows up in store_->writes.
        return std::make_unique<core::QzPlatformLogConfiguration>(location, core::QZLS_DEBUG, true, 3, 1000, store_,
                                                                  std::make_shared<core::Filesystem>());
    }

    // The exact JSON saved from Make's arguments: keys in alphabetical order, no spaces, and the
    // level written as "Debug".
    std::string const defaults_ =
        "{\"console_enabled\":true,\"level\":\"Debug\",\"max_file_count\":3,\"max_file_size\":1000}";
    std::shared_ptr<CountingStore> store_ = std::make_shared<CountingStore>();
};

TEST_F(QzPlatformLogConfigurationTest, FreshDirectoryWritesDefaults)
{
    auto settings = Make();
    EXPECT_EQ(ReadFile("logs/LogSettings.json"), defaults_);
    EXPECT_EQ(settings->GetLogSeverity(), core::QZLS_DEBUG);
    EXPECT_TRUE(settings->IsConsoleEnabled());
    EXPECT_EQ(settings->GetMaxFileCount(), 3);
    EXPECT_EQ(settings->GetMaxFileSize(), 1000);
    EXPECT_EQ(settings->GetLogLocation(), fs::path("logs"));
    EXPECT_FALSE(settings->TakeLoadWarning());
}

TEST_F(QzPlatformLogConfigurationTest, FileOverridesArguments)
{
    WriteFile("logs/LogSettings.json",
              "{\"console_enabled\":true,\"level\":\"WARNING\",\"max_file_count\":5,\"max_file_size\":1048576}");
    auto settings = Make();
    EXPECT_EQ(settings->GetLogSeverity(), core::QZLS_WARN);
    EXPECT_EQ(settings->GetMaxFileCount(), 5);
    EXPECT_EQ(settings->GetMaxFileSize(), 1048576);
    // A file that can be used is only read; it is never written back.
    EXPECT_EQ(store_->writes, 0);
}

TEST_F(QzPlatformLogConfigurationTest, FractionsAndBooleansReadAsIntegers)
{
    WriteFile("logs/LogSettings.json",
              "{\"console_enabled\":false,\"level\":\"info\",\"max_file_count\":7.9,\"max_file_size\":true}");
    auto settings = Make();
    // 7.9 is cut to 7, and true counts as 1.
    EXPECT_EQ(settings->GetMaxFileCount(), 7);
    EXPECT_EQ(settings->GetMaxFileSize(), 1);
    EXPECT_FALSE(settings->IsConsoleEnabled());
}

TEST_F(QzPlatformLogConfigurationTest, UnusableFileIsReplacedByArguments)
{
    struct Case {
        char const* name;
        char const* content;
        char const* warning;
    };
    // Problems with form or type give "cannot be used", and limits outside range give "out of
    // range"; in both cases the defaults are written over the file.
    Case const cases[] = {
        {"missing member", R"({"console_enabled":true,"level":"Info","max_file_count":5})", "cannot be used"},
        {"unknown level", R"({"console_enabled":true,"level":"loud","max_file_count":5,"max_file_size":9})",
         "cannot be used"},
        {"array", "[1,2]", "cannot be used"},
        {"not json", "level=info", "cannot be used"},
        {"trailing text", R"({"console_enabled":true,"level":"Info","max_file_count":5,"max_file_size":9} x)",
         "cannot be used"},
        {"console as number", R"({"console_enabled":1,"level":"Info","max_file_count":5,"max_file_size":9})",
         "cannot be used"},
        {"no files", R"({"console_enabled":true,"level":"Info","max_file_count":0,"max_file_size":9})",
         "out of range"},
        {"negative size", R"({"console_enabled":true,"level":"Info","max_file_count":2,"max_file_size":-5})",
         "out of range"},
        {"product overflows", R"({"console_enabled":true,"level":"Info","max_file_count":1000,"max_file_size":10485760})",
         "out of range"},
        {"count beyond int", R"({"console_enabled":true,"level":"Info","max_file_count":1e12,"max_file_size":1})",
         "out of range"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("logs/LogSettings.json", c.content);
        auto settings = Make();
        EXPECT_EQ(ReadFile("logs/LogSettings.json"), defaults_);
        EXPECT_EQ(settings->GetMaxFileCount(), 3);
        auto const warning = settings->TakeLoadWarning();
        ASSERT_TRUE(warning);
        EXPECT_THAT(*warning, HasSubstr(c.warning));
        // The warning is handed out only once: a second call returns empty.
        EXPECT_FALSE(settings->TakeLoadWarning());
    }
}

TEST_F(QzPlatformLogConfigurationTest, SettersSaveOnlyChanges)
{
    auto settings = Make();
    int const afterLoad = store_->writes;
    // These three setters get the values already held, so none of them saves.
    settings->SetLogSeverity(core::QZLS_DEBUG);
    settings->SetMaxFileCount(3);
    settings->SetConsoleEnabled(true);
    EXPECT_EQ(store_->writes, afterLoad);
    settings->SetLogSeverity(core::QZLS_ERROR);
    EXPECT_EQ(store_->writes, afterLoad + 1);
    EXPECT_THAT(ReadFile("logs/LogSettings.json"), HasSubstr("\"level\":\"Error\""));
}

TEST_F(QzPlatformLogConfigurationTest, LimitSettersStoreAnyValueAndReloadChecksIt)
{
    auto settings = Make();
    // The setters accept 0 and INT_MAX without any range check and save them; only the reload
    // below applies the limits, falls back to 3 files and warns.
    settings->SetMaxFileCount(0);
    settings->SetMaxFileSize(std::numeric_limits<int>::max());
    EXPECT_EQ(settings->GetMaxFileCount(), 0);
    EXPECT_EQ(settings->GetMaxFileSize(), std::numeric_limits<int>::max());
    EXPECT_THAT(ReadFile("logs/LogSettings.json"), HasSubstr("\"max_file_count\":0,\"max_file_size\":2147483647"));
    auto const reloaded = Make();
    EXPECT_EQ(reloaded->GetMaxFileCount(), 3);
    EXPECT_TRUE(reloaded->TakeLoadWarning());
}

TEST_F(QzPlatformLogConfigurationTest, FactoryResetAlwaysSaves)
{
    auto settings = Make();
    settings->FactoryReset();
    // Factory values: console off, Info, 10 files of 10485760 bytes each.
    std::string const factory =
        "{\"console_enabled\":false,\"level\":\"Info\",\"max_file_count\":10,\"max_file_size\":10485760}";
    EXPECT_EQ(factory.size(), 85u);
    EXPECT_EQ(ReadFile("logs/LogSettings.json"), factory);
    int const writes = store_->writes;
    // Saves again even though nothing has changed.
    settings->FactoryReset();
    EXPECT_EQ(store_->writes, writes + 1);
}

TEST_F(QzPlatformLogConfigurationTest, LocationChange)
{
    auto settings = Make();
    try {
        settings->SetLogLocation("");
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Invalid log path");
    }
    int const writes = store_->writes;
    settings->SetLogLocation("logs");
    // Setting the current location again does not save.
    EXPECT_EQ(store_->writes, writes);
    settings->SetLogLocation("other/logs");
    EXPECT_EQ(ReadFile("other/logs/LogSettings.json"), defaults_);
    // Moving writes the settings at the new place and leaves the old file where it was.
    EXPECT_TRUE(fs::exists("logs/LogSettings.json"));
}

// The settings file is one of the store's registered files: a key change
// encrypts it, and the settings still read back.
TEST_F(QzPlatformLogConfigurationTest, SettingsFileFollowsStoreEncryption)
{
    store_testing::ScopedPlatformLog published(std::make_shared<store_testing::RecordingLog>());
    Make();
    // The key change re-encrypts the settings file along with the store's other files.
    store_->SetEncryptionKey("key");
    EXPECT_TRUE(Halvoran::Encryption::IsEncrypted(ReadFile("logs/LogSettings.json")));
    int const writes = store_->writes;
    auto settings = Make();
    // The encrypted file is read back without being written again, and its value of 1000 survives.
    EXPECT_EQ(store_->writes, writes);
    EXPECT_EQ(settings->GetMaxFileSize(), 1000);
}

// Deep enough to exhaust the stack in a copy of the value, also in an
// optimised build; in a child process, so that a crash fails this test alone.
TEST_F(QzPlatformLogConfigurationTest, DeeplyNestedFileIsReplaced)
{
    // 300000 opening and 300000 closing brackets as the console value; the loader must turn this
    // down with a depth warning instead of recursing through it.
    std::size_t const depth = 300000;
    WriteFile("logs/LogSettings.json", R"({"level":"Info","console_enabled":)" + std::string(depth, '[') +
                                           std::string(depth, ']') + R"(,"max_file_count":5,"max_file_size":9})");
    // The threadsafe style runs the death-test child by re-executing the test binary instead of
    // simply forking the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only when the file was replaced by the defaults and the warning names
    // the 512-level limit; _Exit skips destructors and atexit handlers.
    EXPECT_EXIT(
        {
            auto settings = Make();
            auto const warning = settings->TakeLoadWarning();
            bool const replaced = ReadFile("logs/LogSettings.json") == defaults_ && warning &&
                                  warning->find("JSON nested deeper than 512 levels") != std::string::npos;
            std::_Exit(replaced ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A file that is there but cannot be read now may be read at the next start
// (the key folder back, the disk mended): the defaults serve in memory and
// the file stays as it is.
TEST_F(QzPlatformLogConfigurationTest, UnreadableFileIsKept)
{
    store_testing::ScopedPlatformLog published(std::make_shared<store_testing::RecordingLog>());
    // Renaming this folder away makes the key unreadable without touching the settings file.
    fs::path const inputs = Halvoran::Encryption::EncryptionDirectory() / "Inputs";
    fs::path const file = "logs/LogSettings.json";
    // Each spoils the whole file and returns the bytes it must keep.
    struct Case {
        char const* name;
        std::function<std::string(std::string const&)> spoil;
        std::function<void()> mend;
    } const cases[] = {
        {"encrypted file cut short",
         [&](std::string const& whole) {
             // Drops the last five bytes of the encrypted file.
             WriteFile(file.string(), whole.substr(0, whole.size() - 5));
             return whole.substr(0, whole.size() - 5);
         },
         nullptr},
        {"key folder missing",
         [&](std::string const& whole) {
             fs::rename(inputs, "inputs-away");
             return whole;
         },
         [&] { fs::rename("inputs-away", inputs); }},
        {"no permission",
         [&](std::string const& whole) {
             testing_support::MakeUnreadable(file.string());
             return whole;
         },
         [&] { testing_support::MakeReadable(file.string()); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from nothing: fresh directories, a new store with a key, and a saved
        // count of 7, so a default value can be told apart from the user's.
        fs::remove_all("logs");
        fs::remove_all(Halvoran::Encryption::EncryptionDirectory());
        store_ = std::make_shared<CountingStore>();
        store_->SetEncryptionKey("key");
        Make()->SetMaxFileCount(7);
        std::string const kept = c.spoil(ReadFile(file.string()));
        int const writes = store_->writes;
        {
            testing_support::WithoutFileOverride const asUser;
            auto settings = Make();
            // The defaults are used in memory, and the warning says the file cannot be read and is
            // kept.
            EXPECT_EQ(settings->GetMaxFileCount(), 3);
            auto const warning = settings->TakeLoadWarning();
            ASSERT_TRUE(warning);
            EXPECT_THAT(*warning, HasSubstr("cannot be read"));
            EXPECT_THAT(*warning, HasSubstr("the file is kept"));
        }
        // No write happened, so the spoiled file is still there byte for byte.
        EXPECT_EQ(store_->writes, writes);
        if (c.mend)
            c.mend();
        EXPECT_EQ(ReadFile(file.string()), kept);
        // Once the cause is mended, the kept file reads back as 7 with no warning; the truncated
        // case has nothing to mend and is not read again.
        if (c.mend) {
            auto settings = Make();
            EXPECT_EQ(settings->GetMaxFileCount(), 7);
            EXPECT_FALSE(settings->TakeLoadWarning());
        }
    }
}

// Before the first save over a file that could not be read, the file is
// set aside under a name that says so, and the platform log names it.
TEST_F(QzPlatformLogConfigurationTest, FirstSaveSetsAnUnreadableFileAside)
{
    auto const log = std::make_shared<store_testing::RecordingLog>();
    store_testing::ScopedPlatformLog published(log);
    std::string const user = R"({"console_enabled":false,"level":"Error","max_file_count":5,"max_file_size":99})";
    WriteFile("logs/LogSettings.json", user);
    testing_support::MakeUnreadable("logs/LogSettings.json");
    {
        testing_support::WithoutFileOverride const asUser;
        auto settings = Make();
        settings->SetLogSeverity(core::QZLS_WARN);
        // Two saves, but only the first one moves the unreadable file aside, so no ".unreadable.2"
        // appears and the log holds a single warning.
        settings->SetMaxFileCount(4);
    }
    ASSERT_TRUE(fs::exists("logs/LogSettings.json.unreadable"));
    testing_support::MakeReadable("logs/LogSettings.json.unreadable");
    EXPECT_EQ(ReadFile("logs/LogSettings.json.unreadable"), user);
    EXPECT_EQ(ReadFile("logs/LogSettings.json"),
              R"({"console_enabled":true,"level":"Warning","max_file_count":4,"max_file_size":1000})");
    EXPECT_FALSE(fs::exists("logs/LogSettings.json.unreadable.2"));
    EXPECT_EQ(log->Records(), (std::vector<std::pair<QzLogSeverity, std::string>>{
                                  {core::QZLS_WARN, "The unreadable log settings file was kept as "
                                                    "logs/LogSettings.json.unreadable"}}));
}

// A save over a file that could not be read stores the new file before it
// sets the old one aside. When that write fails (the key cannot be read
// either; a write refused for its size, as on a full disk), the setter logs
// it and the user's file stays whole under its own name, where the next
// start reads it once the cause is gone.
TEST_F(QzPlatformLogConfigurationTest, FailedSaveLeavesAnUnreadableFileWhereItWas)
{
    store_testing::ScopedPlatformLog published(std::make_shared<store_testing::RecordingLog>());
    std::string const file = "logs/LogSettings.json";
    std::string const key = Halvoran::Encryption::PassKeyFilePath().string();
    struct Case {
        char const* name;
        bool keyUnreadable;
        // RLIM_INFINITY leaves the limit alone; 16 bytes is too small for the settings file, so
        // the write fails with EFBIG.
        rlim_t sizeLimit;
        char const* reason;
    } const cases[] = {
        {"the key cannot be read", true, RLIM_INFINITY, "Permission denied"},
        {"a write refused for its size", false, 16, "File too large"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("logs");
        fs::remove_all(Halvoran::Encryption::EncryptionDirectory());
        store_ = std::make_shared<CountingStore>();
        store_->SetEncryptionKey("key");
        Make()->SetMaxFileCount(7);
        std::string const bytes = ReadFile(file);
        testing_support::MakeUnreadable(file);
        if (c.keyUnreadable)
            testing_support::MakeUnreadable(key);
        auto const outcome = testing_support::RunInChild(
            [&] {
                // The size limit is set only in the child, so the parent and its checks are not
                // affected.
                if (c.sizeLimit != RLIM_INFINITY)
                    testing_support::LimitFileSize(c.sizeLimit);
                auto const log = std::make_shared<store_testing::RecordingLog>();
                store_testing::ScopedPlatformLog inChild(log);
                testing_support::WithoutFileOverride const asUser;
                auto settings = Make();
                settings->SetMaxFileCount(4);
                // The child reports its in-memory count first and then one line per log record.
                std::string text = std::to_string(settings->GetMaxFileCount());
                for (auto const& [severity, record] : log->Records())
                    text += "\n" + std::to_string(severity) + " " + record;
                return text;
            },
            std::chrono::seconds(10));
        ASSERT_TRUE(outcome);
        // The value 4 is kept in memory even though the save failed, and the first record is an
        // error naming the file.
        EXPECT_THAT(*outcome, testing::StartsWith("4\n" + std::to_string(core::QZLS_ERROR) +
                                                  " The log settings could not be saved to " + file + " ("));
        EXPECT_THAT(*outcome, HasSubstr(c.reason));
        // One newline means exactly one log record.
        EXPECT_EQ(std::count(outcome->begin(), outcome->end(), '\n'), 1);
        // The user's file alone, under its own name.
        std::vector<fs::path> names(fs::directory_iterator("logs"), fs::directory_iterator{});
        EXPECT_EQ(names, std::vector<fs::path>{fs::path(file)});
        if (!fs::exists(file))
            continue;
        testing_support::MakeReadable(file);
        if (c.keyUnreadable)
            testing_support::MakeReadable(key);
        // The user's bytes are untouched, and once readable they load as 7 with no warning.
        EXPECT_EQ(ReadFile(file), bytes);
        auto settings = Make();
        EXPECT_FALSE(settings->TakeLoadWarning());
        EXPECT_EQ(settings->GetMaxFileCount(), 7);
    }
}

// A save over a file that could not be read, killed as the new file takes
// the name (a kill, a power cut), leaves the user's file under the name; the
// next start reads the user's settings.
TEST_F(QzPlatformLogConfigurationTest, ASaveKilledAsItReplacesAnUnreadableFileLeavesTheUsersFile)
{
    // Tracing a child's path calls is only available where kTracedChild is set.
    if (!testing_support::kTracedChild)
        GTEST_SKIP() << "needs x86-64 Linux";
    store_testing::ScopedPlatformLog published(std::make_shared<store_testing::RecordingLog>());
    std::string const file = "logs/LogSettings.json";
    Make()->SetMaxFileCount(7);
    std::string const bytes = ReadFile(file);
    testing_support::MakeUnreadable(file);
    auto const run = testing_support::RunTraced(
        [&] {
            testing_support::WithoutFileOverride const asUser;
            Make()->SetMaxFileCount(4);
            return "saved";
        },
        {testing_support::KillAt([&](testing_support::PathCall const& c) {
            return c.kind == testing_support::PathCall::Kind::Rename && c.to == file;
        })},
        std::chrono::seconds(20));
    // met counts the kill points that were reached; no result means the child did not finish.
    EXPECT_EQ(run.met, 1);
    EXPECT_FALSE(run.result);
    ASSERT_TRUE(fs::exists(file));
    testing_support::MakeReadable(file);
    EXPECT_EQ(ReadFile(file), bytes);
    // The file still in place is the user's file, so 7 is loaded.
    EXPECT_EQ(Make()->GetMaxFileCount(), 7);
}

// A moved settings file is one of the store's files like the first: a key
// change re-encrypts it, and it reads back.
TEST_F(QzPlatformLogConfigurationTest, MovedSettingsFileFollowsAKeyChange)
{
    store_testing::ScopedPlatformLog published(std::make_shared<store_testing::RecordingLog>());
    store_->SetEncryptionKey("key");
    // The key is set before the move, so the moved file is written encrypted; the second key
    // change must re-encrypt it at its new place.
    Make()->SetLogLocation("logs2");
    store_->SetEncryptionKey("another key");
    auto settings = Make("logs2");
    EXPECT_FALSE(settings->TakeLoadWarning());
    EXPECT_EQ(settings->GetMaxFileSize(), 1000);
}

TEST_F(QzPlatformLogConfigurationTest, FailedSaveKeepsValueInMemory)
{
    auto settings = Make();
    fs::remove_all("logs");
    // A regular file where the directory was makes the save fail; the setter does not throw, and
    // the new value stays in memory.
    WriteFile("logs", "a file where the directory was");
    settings->SetLogSeverity(core::QZLS_WARN);
    EXPECT_EQ(settings->GetLogSeverity(), core::QZLS_WARN);
}

} // namespace
