#include <halvoran/application/core/QzPlatformLogConfiguration.h>

#include <halvoran/application/core/AES256XTSEncryptedFileManager.h>
#include <halvoran/application/core/Filesystem.h>
#include <halvoran/encryption/Encryption.h>

#include "RecordingLog.h"
#include "testing/TempDirTest.h"

#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

namespace {
namespace core = Halvoran::Application::Core;
namespace fs = boost::filesystem;
using core::QzLogSeverity;
using testing::HasSubstr;

// Counts the store's writes, so tests see when the settings were saved.
class CountingStore : public core::AES256XTSEncryptedFileManager {
public:
    CountingStore() : AES256XTSEncryptedFileManager(std::make_shared<core::Filesystem>()) {}
    void Write(path const& file, std::string const& text) override
    {
        ++writes;
        AES256XTSEncryptedFileManager::Write(file, text);
    }
    int writes = 0;
};

class QzPlatformLogConfigurationTest : public testing_support::TempDirTest {
protected:
    std::unique_ptr<core::QzPlatformLogConfiguration> Make(fs::path const& location = "logs")
    {
        return std::make_unique<core::QzPlatformLogConfiguration>(location, core::QZLS_DEBUG, true, 3, 1000, store_,
                                                                  std::make_shared<core::Filesystem>());
    }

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
    EXPECT_EQ(store_->writes, 0);
}

TEST_F(QzPlatformLogConfigurationTest, FractionsAndBooleansReadAsIntegers)
{
    WriteFile("logs/LogSettings.json",
              "{\"console_enabled\":false,\"level\":\"info\",\"max_file_count\":7.9,\"max_file_size\":true}");
    auto settings = Make();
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
        EXPECT_FALSE(settings->TakeLoadWarning());
    }
}

TEST_F(QzPlatformLogConfigurationTest, SettersSaveOnlyChanges)
{
    auto settings = Make();
    int const afterLoad = store_->writes;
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
    std::string const factory =
        "{\"console_enabled\":false,\"level\":\"Info\",\"max_file_count\":10,\"max_file_size\":10485760}";
    EXPECT_EQ(factory.size(), 85u);
    EXPECT_EQ(ReadFile("logs/LogSettings.json"), factory);
    int const writes = store_->writes;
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
    EXPECT_EQ(store_->writes, writes);
    settings->SetLogLocation("other/logs");
    EXPECT_EQ(ReadFile("other/logs/LogSettings.json"), defaults_);
    EXPECT_TRUE(fs::exists("logs/LogSettings.json"));
}

// The settings file is one of the store's registered files: a key change
// encrypts it, and the settings still read back.
TEST_F(QzPlatformLogConfigurationTest, SettingsFileFollowsStoreEncryption)
{
    store_testing::ScopedPlatformLog published(std::make_shared<store_testing::RecordingLog>());
    Make();
    store_->SetEncryptionKey("key");
    EXPECT_TRUE(Halvoran::Encryption::IsEncrypted(ReadFile("logs/LogSettings.json")));
    int const writes = store_->writes;
    auto settings = Make();
    EXPECT_EQ(store_->writes, writes);
    EXPECT_EQ(settings->GetMaxFileSize(), 1000);
}

TEST_F(QzPlatformLogConfigurationTest, FailedSaveKeepsValueInMemory)
{
    auto settings = Make();
    fs::remove_all("logs");
    WriteFile("logs", "a file where the directory was");
    settings->SetLogSeverity(core::QZLS_WARN);
    EXPECT_EQ(settings->GetLogSeverity(), core::QZLS_WARN);
}

} // namespace
