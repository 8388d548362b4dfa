#include <halvoran/application/nvr/NVRConfiguration.h>

#include "NvrTesting.h"

#include <halvoran/application/core/AES256XTSEncryptedFileManager.h>
#include <halvoran/application/core/FileUtilities.h>
#include <halvoran/application/core/Filesystem.h>
#include <halvoran/application/nvr/NVRSettings.h>
#include <halvoran/encryption/Encryption.h>

#include <testing/MessageOf.h>
#include <testing/Subprocess.h>
#include <testing/TracedChild.h>
#include <testing/Unreadable.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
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

// The names in a folder, sorted.
std::vector<std::string> NamesIn(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A commit over a file that could not be read stores the new document before
// it sets the file aside. When that write fails (the key cannot be read
// either; a write refused for its size, as on a full disk), the commit fails
// and the user's file stays whole under its own name, where the next start
// reads it once the cause is gone.
TEST_F(NvrSettingsTest, AFailedWriteLeavesAnUnreadableFileWhereItWas)
{
    std::string const key = Halvoran::Encryption::PassKeyFilePath().string();
    struct Case {
        char const* name;
        bool keyUnreadable;
        rlim_t sizeLimit;
    } const cases[] = {
        {"the key cannot be read", true, RLIM_INFINITY},
        {"a write refused for its size", false, 64},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("Config");
        store = std::make_shared<Core::AES256XTSEncryptedFileManager>(std::make_shared<Core::Filesystem>());
        store->SetEncryptionKey("pass-key");
        std::string const bytes = CommitUsersSettings(PATH);
        testing_support::MakeUnreadable(PATH);
        if (c.keyUnreadable) {
            testing_support::MakeUnreadable(key);
        }
        auto const outcome = testing_support::RunInChild(
            [&] {
                if (c.sizeLimit != RLIM_INFINITY)
                    testing_support::LimitFileSize(c.sizeLimit);
                testing_support::WithoutFileOverride const asUser;
                auto const configuration = Make(PATH);
                configuration->SetRTSPServerConfig({100, 16});
                std::string text = "committed";
                try {
                    configuration->CommitChanges();
                } catch (std::exception const&) {
                    text = "refused";
                }
                text += configuration->HasChanges() ? ", pending" : ", nothing pending";
                return text + (Logged("Could not write nvr configuration json to file") ? ", logged" : "");
            },
            std::chrono::seconds(10));
        EXPECT_EQ(outcome.value_or("no end"), "refused, pending, logged");
        EXPECT_EQ(NamesIn("Config"), (std::vector<std::string>{"Security", "nvr.json"}));
        if (!fs::exists(PATH)) {
            continue;
        }
        testing_support::MakeReadable(PATH);
        if (c.keyUnreadable) {
            testing_support::MakeReadable(key);
        }
        EXPECT_EQ(ReadFile(PATH), bytes);
        EXPECT_EQ(Make(PATH)->RTSPServerConfig(), (Rtsp{64, 8}));
    }
}

// Wherever a commit over a file that could not be read dies or fails (a
// kill or a power cut as the new document takes the name; a disk that fails
// every rename to it, the put-back too), the name holds the user's file, and
// the next start reads the user's settings rather than the defaults.
TEST_F(NvrSettingsTest, ACommitOverAnUnreadableFileNeverLeavesTheNameEmpty)
{
    if (!testing_support::kTracedChild) {
        GTEST_SKIP() << "needs x86-64 Linux";
    }
    using Call = testing_support::PathCall;
    auto const takingTheName = [](Call const& c) { return c.kind == Call::Kind::Rename && c.to == PATH; };
    struct Case {
        char const* name;
        testing_support::Fault fault;
        char const* result; // empty when the child was killed
    } const cases[] = {
        {"killed as the new document takes the name", testing_support::KillAt(takingTheName), ""},
        {"every rename to the name fails", testing_support::FailAt(takingTheName, EIO, 10),
         "refused, logged: Could not write nvr configuration json to file (filesystem error: "},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("Config");
        std::string const bytes = CommitUsersSettings(PATH);
        testing_support::MakeUnreadable(PATH);
        auto const run = testing_support::RunTraced(
            [&] {
                testing_support::WithoutFileOverride const asUser;
                auto const configuration = Make(PATH);
                configuration->SetRTSPServerConfig({100, 16});
                try {
                    configuration->CommitChanges();
                    return std::string("committed");
                } catch (std::exception const&) {
                }
                for (auto const& [severity, text] : log->Records()) {
                    if (text.starts_with("Could not write")) {
                        return "refused, logged: " + text;
                    }
                }
                return std::string("refused");
            },
            {c.fault}, std::chrono::seconds(20));
        EXPECT_EQ(run.met, 1);
        EXPECT_THAT(run.result.value_or(""), testing::StartsWith(c.result));
        ASSERT_TRUE(fs::exists(PATH));
        if (run.result) {
            EXPECT_EQ(NamesIn("Config"), (std::vector<std::string>{"Security", "nvr.json"}));
        }
        testing_support::MakeReadable(PATH);
        EXPECT_EQ(ReadFile(PATH), bytes);
        EXPECT_EQ(Make(PATH)->RTSPServerConfig(), (Rtsp{64, 8}));
    }
}

// Two processes commit over one file they could not read. One is held just
// as it gives the file its kept name (after any check of that name), while
// the other keeps the file under that name and commits. The held one then
// keeps the other's document: it must take the next name, never the one
// that holds the user's bytes.
TEST_F(NvrSettingsTest, TwoProcessesSettingAsideOneFileKeepTheUsersBytes)
{
    if (!testing_support::kTracedChild) {
        GTEST_SKIP() << "needs x86-64 Linux";
    }
    std::string const user = R"({"array_mode":"Full Mirrored Pair","reap_time_ms":1000})";
    WriteFile(PATH, user);
    testing_support::MakeUnreadable(PATH);
    auto const otherCommits = [&] {
        testing_support::WithoutFileOverride const asUser;
        auto const configuration = Make(PATH);
        configuration->SetRTSPServerConfig({90, 16});
        EXPECT_NO_THROW(configuration->CommitChanges());
    };
    auto const run = testing_support::RunTraced(
        [&] {
            testing_support::WithoutFileOverride const asUser;
            auto const configuration = Make(PATH);
            configuration->SetRTSPServerConfig({100, 16});
            configuration->CommitChanges();
            return "committed";
        },
        {testing_support::HoldAt([](testing_support::PathCall const& c) { return c.from == PATH; }, otherCommits)},
        std::chrono::seconds(20));
    EXPECT_EQ(run.met, 1);
    EXPECT_EQ(run.result.value_or("killed"), "committed");

    std::string const kept = std::string(PATH) + ".unreadable";
    testing_support::MakeReadable(kept);
    EXPECT_EQ(ReadFile(kept), user);
    // What the other process had written, kept once more: it could not be
    // told from a file nobody could read.
    EXPECT_EQ(FileJson(kept + ".2").at("rtsp_server_settings").at("max_total_connections"), 90);
    EXPECT_EQ(FileJson(PATH).at("rtsp_server_settings").at("max_total_connections"), 100);
    EXPECT_EQ(NamesIn("Config"),
              (std::vector<std::string>{"Security", "nvr.json", "nvr.json.unreadable", "nvr.json.unreadable.2"}));
}

// Another process holds a lease on the file (file servers take them on the
// files they share): the read waits until the lease is given up, and the
// user's settings load, where a read that may not wait would take the file
// for unreadable, load the defaults and set the file aside at the next save.
TEST_F(NvrSettingsTest, AFileUnderALeaseIsReadOnceTheLeaseIsGivenUp)
{
    CommitUsersSettings(PATH);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t const holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        close(ready[0]);
        sigset_t breaking;
        sigemptyset(&breaking);
        sigaddset(&breaking, SIGIO);
        sigprocmask(SIG_BLOCK, &breaking, nullptr);
        int const file = open(PATH, O_RDONLY);
        char const taken = file >= 0 && fcntl(file, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
        (void)!write(ready[1], &taken, 1);
        // The kernel asks for the lease back; it is held a little longer.
        timespec const limit{20, 0};
        sigtimedwait(&breaking, nullptr, &limit);
        usleep(200000);
        fcntl(file, F_SETLEASE, F_UNLCK);
        _exit(0);
    }
    close(ready[1]);
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    close(ready[0]);
    if (taken != 'y') {
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        GTEST_SKIP() << "no lease on this file system";
    }
    auto const outcome = testing_support::RunInChild(
        [&] {
            auto const configuration = Make(PATH);
            configuration->SetWebSiteConfig({true});
            configuration->CommitChanges();
            return std::to_string(configuration->RTSPServerConfig().maxTotalConnections);
        },
        std::chrono::seconds(30));
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(outcome.value_or("no end"), "64");
    EXPECT_EQ(NamesIn("Config"), (std::vector<std::string>{"Security", "nvr.json"}));
    EXPECT_EQ(Make(PATH)->RTSPServerConfig(), (Rtsp{64, 8}));
}

// A save that never finished leaves its new document beside the file: the
// next start removes it once it is stale, and leaves a young one, which may
// belong to a save in another process.
TEST_F(NvrSettingsTest, AStartRemovesStaleNewDocuments)
{
    Make(PATH).reset();
    std::string const stale = std::string(PATH) + ".new-0123abcd";
    std::string const young = std::string(PATH) + ".new-89abcdef";
    WriteFile(stale, "{}");
    WriteFile(young, "{}");
    fs::last_write_time(stale, fs::file_time_type::clock::now() - Core::StaleNewFileAge - std::chrono::minutes(1));
    Make(PATH).reset();
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(young));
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
    EXPECT_TRUE(Logged("Could not write nvr configuration json to file (disk full)"));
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
