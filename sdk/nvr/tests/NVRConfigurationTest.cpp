#include <halvoran/application/nvr/NVRConfiguration.h>

#include "NvrTesting.h"

#include <halvoran/application/nvr/NVRSettings.h>

#include <testing/MessageOf.h>
#include <testing/Unreadable.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Halvoran::Application;
using NVR::NVRConfiguration;
using nvr_testing::NvrSettingsTest;
using testing_support::MessageOf;
using Json = nlohmann::json;
using Rtsp = Halvoran::Modules::Rtsp::Server::RtspServerConfiguration;
namespace fs = std::filesystem;

constexpr char PATH[] = "Config/nvr.json";

// The real store, with writes that fail while `failing` is set.
class FlakyStore : public Core::IEncryptedFileManager {
public:
    explicit FlakyStore(std::shared_ptr<Core::IEncryptedFileManager> store) : store_(std::move(store)) {}
    void Register(path const& file) override { store_->Register(file); }
    void SetEncryptionKey(std::string const& key) override { store_->SetEncryptionKey(key); }
    void DecryptAllFiles() override { store_->DecryptAllFiles(); }
    void Write(path const& file, std::string const& text) override
    {
        if (failing) {
            throw std::runtime_error("disk full");
        }
        store_->Write(file, text);
    }
    std::string Read(path const& file) override
    {
        if (failingReads) {
            throw std::runtime_error("bad key");
        }
        return store_->Read(file);
    }
    Core::EncryptionType GetEncryptionType() const override { return store_->GetEncryptionType(); }

    bool failing = false;
    bool failingReads = false;

private:
    std::shared_ptr<Core::IEncryptedFileManager> store_;
};

// The read failure is one line of fixed text, however many values failed.
std::vector<std::pair<Core::QzLogSeverity, std::string>> ReadFailedOnce()
{
    return {{Core::QZLS_ERROR, "Could not read nvr configuration json from file"}};
}

TEST_F(NvrSettingsTest, AMissingFileIsWrittenWithTheDefaults)
{
    auto const configuration = Make(PATH);
    EXPECT_EQ(ReadFile(PATH), ToJson(*configuration, nullptr, nullptr));
    EXPECT_EQ(FileJson(PATH).at("array_mode"), "Basalt Mirror");
    EXPECT_TRUE(Logged("Could not read nvr configuration json from file"));
    EXPECT_FALSE(configuration->HasChanges());
}

TEST_F(NvrSettingsTest, AValidFileIsTakenAndLeftAlone)
{
    WriteFile(PATH, R"({"array_mode":"Full Mirrored Pair"})");
    auto const configuration = Make(PATH);
    EXPECT_EQ(configuration->StorageConfig().storageMode, Core::Storage::StorageMode::FullMirroredPair);
    EXPECT_FALSE(configuration->HasChanges());
    EXPECT_EQ(ReadFile(PATH), R"({"array_mode":"Full Mirrored Pair"})");
    EXPECT_FALSE(Logged("Could not"));
}

TEST_F(NvrSettingsTest, OneBadValueCostsThatValueOnly)
{
    WriteFile(PATH, R"({"reap_time_ms":1000,"website_settings":{"enabled":true},"index_mode":"StorageTime",)"
                    R"("array_mode":"x"})");
    auto const configuration = Make(PATH);
    EXPECT_TRUE(configuration->WebSiteConfig().enabled);
    EXPECT_EQ(configuration->StorageConfig().indexMode, Core::IndexMode::StorageTime);
    EXPECT_EQ(configuration->StorageConfig().reapTime, boost::posix_time::time_duration(0, 0, 0));
    EXPECT_FALSE(configuration->HasChanges());
    EXPECT_EQ(log->Records(), ReadFailedOnce());
    auto const file = FileJson(PATH);
    EXPECT_EQ(file.at("reap_time_ms"), 0);
    EXPECT_EQ(file.at("website_settings").at("enabled"), true);
    EXPECT_EQ(file.at("index_mode"), "StorageTime");
}

TEST_F(NvrSettingsTest, AFileThatIsNoDocumentIsRewritten)
{
    for (auto const* text : {"{\"array_mode\":", "[1,2]", ""}) {
        SCOPED_TRACE(text);
        WriteFile(PATH, text);
        auto const configuration = Make(PATH);
        EXPECT_EQ(ReadFile(PATH), ToJson(*configuration, nullptr, nullptr));
        EXPECT_TRUE(Logged("Could not read nvr configuration json from file"));
    }
}

TEST_F(NvrSettingsTest, AFileTheStoreCannotReadIsKept)
{
    WriteFile(PATH, R"({"array_mode":"Full Mirrored Pair"})");
    auto const flaky = std::make_shared<FlakyStore>(store);
    flaky->failingReads = true;
    store = flaky;
    auto const configuration = Make(PATH);
    EXPECT_EQ(configuration->StorageConfig().storageMode, Core::Storage::StorageMode::BasaltMirror);
    EXPECT_EQ(ReadFile(PATH), R"({"array_mode":"Full Mirrored Pair"})");
    EXPECT_EQ(log->Records(), ReadFailedOnce());
}

// A file of another owner, or on a failing disk, is no missing file: the
// user's settings stay in it for a later read.
TEST_F(NvrSettingsTest, AFileThatCannotBeOpenedIsKept)
{
    std::string const user = R"({"array_mode":"Full Mirrored Pair","rtsp_server_settings":)"
                             R"({"max_total_connections":64,"max_connections_per_stream":8}})";
    WriteFile(PATH, user);
    testing_support::MakeUnreadable(PATH);
    {
        testing_support::WithoutFileOverride const asUser;
        auto const configuration = Make(PATH);
        EXPECT_EQ(configuration->RTSPServerConfig(), Rtsp());
        EXPECT_FALSE(configuration->HasChanges());
    }
    testing_support::MakeReadable(PATH);
    EXPECT_EQ(ReadFile(PATH), user);
    EXPECT_EQ(log->Records(), ReadFailedOnce());
    EXPECT_EQ(Make(PATH)->RTSPServerConfig(), (Rtsp{64, 8}));
}

// The first write over a file that could not be read sets it aside first:
// an unrelated commit replaces no setting the user stored.
TEST_F(NvrSettingsTest, TheFirstWriteSetsAnUnreadableFileAside)
{
    std::string const user = R"({"array_mode":"Full Mirrored Pair","reap_time_ms":1000})";
    WriteFile(PATH, user);
    testing_support::MakeUnreadable(PATH);
    {
        testing_support::WithoutFileOverride const asUser;
        auto const configuration = Make(PATH);
        configuration->SetRTSPServerConfig({100, 16});
        configuration->CommitChanges();
        configuration->SetRTSPServerConfig({90, 16});
        configuration->CommitChanges();
    }
    std::string const kept = std::string(PATH) + ".unreadable";
    ASSERT_TRUE(fs::exists(kept));
    testing_support::MakeReadable(kept);
    EXPECT_EQ(ReadFile(kept), user);
    EXPECT_FALSE(fs::exists(kept + ".2"));
    auto const file = FileJson(PATH);
    EXPECT_EQ(file.at("array_mode"), "Basalt Mirror");
    EXPECT_EQ(file.at("rtsp_server_settings").at("max_total_connections"), 90);
    EXPECT_EQ(log->Records(), (std::vector<std::pair<Core::QzLogSeverity, std::string>>{
                                  ReadFailedOnce().front(),
                                  {Core::QZLS_WARN, "The unreadable nvr configuration file was kept as " + kept}}));
}

// A settings file the store wrote, cut short by a failing disk or power,
// holds the user's settings still: it is kept for a later read, not
// replaced by the defaults.
TEST_F(NvrSettingsTest, ATruncatedEncryptedFileIsKept)
{
    store->SetEncryptionKey("pass-key");
    {
        auto const written = Make(PATH);
        written->SetRTSPServerConfig({64, 8});
        written->SetWebSiteConfig({true});
        written->CommitChanges();
    }
    std::string const whole = ReadFile(PATH);
    for (std::size_t const size : {whole.size() / 2, whole.size() - 16, whole.size() - 1}) {
        SCOPED_TRACE(size);
        std::string const cut = whole.substr(0, size);
        WriteFile(PATH, cut);
        log = std::make_shared<store_testing::RecordingLog>();
        store_testing::ScopedPlatformLog const fresh{log};
        auto const configuration = Make(PATH);
        EXPECT_EQ(ReadFile(PATH), cut);
        EXPECT_EQ(configuration->RTSPServerConfig(), Rtsp());
        EXPECT_FALSE(configuration->WebSiteConfig().enabled);
        EXPECT_EQ(log->Records(), ReadFailedOnce());
    }
}

// The source list is not kept, but a malformed one fails the read like any
// other bad value: logged, and the file rewritten from memory.
TEST_F(NvrSettingsTest, AMalformedSourceListIsRewritten)
{
    struct Case {
        char const* sources;
        bool valid;
    } const cases[] = {
        {"5", false},
        {R"("x")", false},
        {"{}", false},
        {R"([{"address":5}])", false},
        {"null", true},
        {"[]", true},
        {R"([{"address":"10.0.0.1"}])", true},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.sources);
        std::string const text =
            std::string(R"({"available_sources":)") + row.sources + R"(,"website_settings":{"enabled":true}})";
        WriteFile(PATH, text);
        log = std::make_shared<store_testing::RecordingLog>();
        store_testing::ScopedPlatformLog const fresh{log};
        auto const configuration = Make(PATH);
        EXPECT_TRUE(configuration->WebSiteConfig().enabled);
        EXPECT_FALSE(configuration->HasChanges());
        if (row.valid) {
            EXPECT_EQ(ReadFile(PATH), text);
            EXPECT_TRUE(log->Records().empty());
        } else {
            EXPECT_EQ(ReadFile(PATH), ToJson(*configuration, nullptr, nullptr));
            EXPECT_EQ(log->Records(), ReadFailedOnce());
        }
    }
}

TEST_F(NvrSettingsTest, ADeeplyNestedValueIsRewritten)
{
    // Deep enough to exhaust the stack in a copy, in a child process so that
    // a crash fails this test alone.
    std::string const deep = std::string(100000, '[') + std::string(100000, ']');
    for (auto const* text : {"{\"website_settings\":@}", "{\"available_sources\":@}"}) {
        SCOPED_TRACE(text);
        std::string file = text;
        file.replace(file.find('@'), 1, deep);
        WriteFile(PATH, file);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                log = std::make_shared<store_testing::RecordingLog>();
                store_testing::ScopedPlatformLog const fresh{log};
                auto const configuration = Make(PATH);
                bool const rewritten = ReadFile(PATH) == ToJson(*configuration, nullptr, nullptr);
                std::_Exit(rewritten && log->Records() == ReadFailedOnce() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST_F(NvrSettingsTest, CommitWritesThenCommitsAndRollbackRestores)
{
    auto configuration = Make(PATH);
    auto const before = ReadFile(PATH);
    configuration->SetWebSiteConfig({true});
    EXPECT_TRUE(configuration->HasChanges());
    EXPECT_TRUE(configuration->WebSiteConfig().enabled);
    EXPECT_EQ(ReadFile(PATH), before);
    configuration->CommitChanges();
    EXPECT_FALSE(configuration->HasChanges());
    EXPECT_EQ(FileJson(PATH).at("website_settings").at("enabled"), true);

    configuration->SetRTSPServerConfig({5, 2});
    configuration->RollbackChanges();
    EXPECT_EQ(configuration->RTSPServerConfig(), Rtsp());
    EXPECT_FALSE(configuration->HasChanges());

    // After a restart the committed values come back from the file.
    configuration.reset();
    EXPECT_TRUE(Make(PATH)->WebSiteConfig().enabled);
}

TEST_F(NvrSettingsTest, NothingToCommitWritesNothing)
{
    auto const configuration = Make(PATH);
    fs::remove(PATH);
    configuration->CommitChanges();
    EXPECT_FALSE(fs::exists(PATH));
    configuration->Reset();
    EXPECT_FALSE(fs::exists(PATH));
}

TEST_F(NvrSettingsTest, ResetReturnsToTheDefaultsAndWrites)
{
    WriteFile(PATH, R"({"array_mode":"Full Mirrored Pair","rtsp_server_settings":{"max_total_connections":3}})");
    auto const configuration = Make(PATH);
    configuration->Reset();
    EXPECT_EQ(configuration->RTSPServerConfig(), Rtsp());
    EXPECT_EQ(ReadFile(PATH), ToJson(*configuration, nullptr, nullptr));
    EXPECT_EQ(FileJson(PATH).at("array_mode"), "Basalt Mirror");
}

TEST_F(NvrSettingsTest, AStorageValueCommittedAtOnceIsSavedByTheNextCommit)
{
    auto const configuration = Make(PATH);
    auto storage = configuration->StorageConfig();
    storage.storageMode = Core::Storage::StorageMode::FullMirroredPair;
    configuration->SetStorageConfig(storage, false);
    EXPECT_FALSE(configuration->HasChanges());
    EXPECT_EQ(FileJson(PATH).at("array_mode"), "Basalt Mirror");
    configuration->CommitChanges();
    EXPECT_EQ(FileJson(PATH).at("array_mode"), "Full Mirrored Pair");
}

TEST_F(NvrSettingsTest, AFailedWriteFailsTheCommit)
{
    auto const flaky = std::make_shared<FlakyStore>(store);
    store = flaky;
    auto const configuration = Make(PATH);
    auto const before = ReadFile(PATH);
    flaky->failing = true;
    configuration->SetWebSiteConfig({true});
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { configuration->CommitChanges(); }), "disk full");
    EXPECT_TRUE(Logged("Could not write nvr configuration json to file"));
    EXPECT_TRUE(configuration->HasChanges());
    EXPECT_EQ(ReadFile(PATH), before);
    flaky->failing = false;
    configuration->CommitChanges();
    EXPECT_FALSE(configuration->HasChanges());
    EXPECT_EQ(FileJson(PATH).at("website_settings").at("enabled"), true);
}

TEST_F(NvrSettingsTest, EncryptedFilesReadBack)
{
    store->SetEncryptionKey("pass-key");
    auto configuration = Make(PATH);
    configuration->SetRTSPServerConfig({64, 8});
    configuration->CommitChanges();
    EXPECT_EQ(ReadFile(PATH).find("max_total_connections"), std::string::npos);
    configuration.reset();
    EXPECT_EQ(Make(PATH)->RTSPServerConfig(), (Rtsp{64, 8}));
}

TEST_F(NvrSettingsTest, NoLogNoObject)
{
    store_testing::ScopedPlatformLog const none{nullptr};
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { Make(PATH); }),
              "Log is uninitialised. Please initialise with a call to QzPlatform::Instance().Initialise()");
}

// A process killed while it commits leaves the previous document whole:
// the store writes beside the file and renames over it.
TEST_F(NvrSettingsTest, AKilledWriteLeavesAWholeDocument)
{
    Make(PATH).reset();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        auto configuration = Make(PATH);
        for (int i = 1; i <= 100000; ++i) {
            configuration->SetRTSPServerConfig({i, i});
            configuration->CommitChanges();
            if (i == 1) {
                char const signal = 1;
                (void)!write(ready[1], &signal, 1);
            }
        }
        _exit(0);
    }
    close(ready[1]);
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    usleep(20000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);

    auto const file = FileJson(PATH);
    auto const total = file.at("rtsp_server_settings").at("max_total_connections").get<int>();
    EXPECT_GE(total, 1);
    EXPECT_EQ(file.at("rtsp_server_settings").at("max_connections_per_stream"), total);
    log = std::make_shared<store_testing::RecordingLog>();
    store_testing::ScopedPlatformLog const fresh{log};
    EXPECT_EQ(Make(PATH)->RTSPServerConfig(), (Rtsp{total, total}));
    EXPECT_FALSE(Logged("Could not"));
}

} // namespace
