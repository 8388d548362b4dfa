/*
 * Exercises the key change, backup, rollback and decrypt-all logic shared by encrypted file
 * managers, through the AES-256 store over real files in a temporary directory. A key change
 * copies the registered files and key material into the Backup directory and marks that copy
 * complete with backup_complete. It then rewrites the files and removes both. A store built later
 * restores a marked backup or discards an unmarked one. Filesystem subclasses inject failures: one
 * throws on copy, another kills a forked child before its n-th filesystem call.
 */
#include <halvoran/application/core/BaseEncryptedFileManager.h>

#include <halvoran/application/core/AES256XTSEncryptedFileManager.h>
#include <halvoran/application/core/Filesystem.h>
#include <halvoran/encryption/Encryption.h>

#include "RecordingLog.h"
#include "testing/TempDirTest.h"

#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

#include <csignal>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace core = Halvoran::Application::Core;
namespace enc = Halvoran::Encryption;
namespace fs = boost::filesystem;
using core::EncryptionType;
using testing::Contains;
using testing::Pair;
using testing::StartsWith;

// The three paths the store uses during a key change, relative to the working directory.
fs::path const backupDir = "Config/Security/Encryption/Backup";
fs::path const marker = "Config/Security/Encryption/backup_complete";
fs::path const inputs = "Config/Security/Encryption/Inputs";

class BaseEncryptedFileManagerTest : public testing_support::TempDirTest {
protected:
    static std::shared_ptr<core::AES256XTSEncryptedFileManager> MakeStore(
        std::shared_ptr<core::IFilesystem> filesystem = std::make_shared<core::Filesystem>())
    {
        return std::make_shared<core::AES256XTSEncryptedFileManager>(std::move(filesystem));
    }

    // Every file below `root` with its bytes.
    static std::map<std::string, std::string> Tree(fs::path const& root)
    {
        std::map<std::string, std::string> files;
        if (!fs::exists(root))
            return files;
        // Keys are generic, forward-slash paths, so snapshots compare the same on every platform.
        // An absent root gives an empty map.
        for (auto const& e : fs::recursive_directory_iterator(root))
            if (fs::is_regular_file(e.path()))
                files[e.path().generic_string()] = ReadFile(e.path().string());
        return files;
    }

    // The registered files and the key material, byte for byte.
    static std::map<std::string, std::string> Stored()
    {
        auto files = Tree("Config");
        // merge moves the Logs entries in; the two trees share no key.
        files.merge(Tree("Logs"));
        return files;
    }

    // Two registered files in different top directories, so every backup and restore must handle
    // both trees.
    std::map<std::string, std::string> const texts_ = {
        {"Config/a.json", "{\"a\":1}"},
        {"Logs/LogSettings.json", "{\"level\":\"Info\"}"},
    };

    void RegisterAndWrite(core::IEncryptedFileManager& store)
    {
        for (auto const& [file, text] : texts_) {
            // Each file is registered before it is written. With no key set, the write stores it
            // plain.
            store.Register(file);
            store.Write(file, text);
        }
    }

    std::shared_ptr<store_testing::RecordingLog> log_ = std::make_shared<store_testing::RecordingLog>();
    store_testing::ScopedPlatformLog published_{log_};
};

TEST_F(BaseEncryptedFileManagerTest, KeyChangeReencryptsEveryRegisteredFile)
{
    auto store = MakeStore();
    RegisterAndWrite(*store);
    store->SetEncryptionKey("first");
    std::string const underFirst = ReadFile("Config/a.json");
    // An empty key still counts as a key: the store stays Aes256 and rewrites every file, so the
    // bytes differ from those under "first".
    store->SetEncryptionKey("");
    for (auto const& [file, text] : texts_) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(enc::IsEncrypted(ReadFile(file)));
        EXPECT_EQ(store->Read(file), text);
    }
    EXPECT_NE(ReadFile("Config/a.json"), underFirst);
    EXPECT_EQ(store->GetEncryptionType(), EncryptionType::Aes256);
    // After a successful change the backup and its marker are both gone, and the log records their
    // removal.
    EXPECT_FALSE(fs::exists(backupDir));
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_THAT(log_->Records(), Contains(Pair(core::QZLS_INFO, "Backup configuration removed successfully")));
}

TEST_F(BaseEncryptedFileManagerTest, MissingRegisteredFileIsSkippedWithWarnings)
{
    auto store = MakeStore();
    store->Register("Config/missing.json");
    store->SetEncryptionKey("key");
    // Skipping the file does not create it.
    EXPECT_FALSE(fs::exists("Config/missing.json"));
    std::vector<std::string> warnings;
    for (auto const& [severity, text] : log_->Records())
        if (severity == core::QZLS_WARN)
            warnings.push_back(text);
    // ElementsAre fixes both count and order: the read for encryption warns before the backup
    // does, and both warnings name the file without its directory.
    EXPECT_THAT(warnings, testing::ElementsAre(
        "Unable to read registered file 'missing.json' in BaseEncryptedFileManager encrypt as the file does not exist",
        "Unable to backup registered file 'missing.json' in BaseEncryptedFileManager as the file does not exist"));
}

TEST_F(BaseEncryptedFileManagerTest, DamagedEnvelopeStopsKeyChangeBeforeAnyChange)
{
    auto store = MakeStore();
    RegisterAndWrite(*store);
    store->SetEncryptionKey("first");
    WriteFile("Config/a.json", enc::WrapData(std::string(33, 'x')));
    // Snapshots every file under the working directory. The refused change must leave all of them
    // byte for byte, key material included.
    auto const before = Tree(".");
    EXPECT_THROW(store->SetEncryptionKey("second"), std::runtime_error);
    EXPECT_EQ(Tree("."), before);
}

TEST_F(BaseEncryptedFileManagerTest, KeyChangeWithoutPlatformLogChangesNothing)
{
    auto store = MakeStore();
    RegisterAndWrite(*store);
    auto const before = Tree(".");
    {
        // With no platform log published the change is refused before any file changes. Leaving
        // the inner scope brings back the fixture's log.
        store_testing::ScopedPlatformLog none(nullptr);
        EXPECT_THROW(store->SetEncryptionKey("key"), std::runtime_error);
    }
    EXPECT_EQ(Tree("."), before);
}

TEST_F(BaseEncryptedFileManagerTest, FileOutsideWorkingDirectoryIsRefused)
{
    auto store = MakeStore();
    RegisterAndWrite(*store);
    // A path leading out of the working directory makes both the key change and decrypt-all throw,
    // with no file changed, not even the registered ones inside it.
    store->Register("../outside.json");
    auto const before = Tree(".");
    EXPECT_THROW(store->SetEncryptionKey("key"), std::runtime_error);
    EXPECT_THROW(store->DecryptAllFiles(), std::runtime_error);
    EXPECT_EQ(Tree("."), before);
}

TEST_F(BaseEncryptedFileManagerTest, DecryptAllLeavesPlainFiles)
{
    auto store = MakeStore();
    RegisterAndWrite(*store);
    store->SetEncryptionKey("key");
    store->DecryptAllFiles();
    for (auto const& [file, text] : texts_) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadFile(file), text);
    }
    // Decrypt-all removes the Inputs directory, and later writes go out plain.
    EXPECT_FALSE(fs::exists(inputs));
    EXPECT_EQ(store->GetEncryptionType(), EncryptionType::None);
    store->Write("Config/a.json", "plain again");
    EXPECT_EQ(ReadFile("Config/a.json"), "plain again");
}

TEST_F(BaseEncryptedFileManagerTest, RegisteringTwiceKeepsOneEntryPerPathText)
{
    auto store = MakeStore();
    WriteFile("Config/a.json", "x");
    // Registering the same path text twice leaves one entry, which shows as a single backup log
    // line.
    store->Register("Config/a.json");
    store->Register("Config/a.json");
    store->SetEncryptionKey("key");
    std::size_t backups = 0;
    for (auto const& [severity, text] : log_->Records())
        backups += text.starts_with("Creating backup of registered file");
    EXPECT_EQ(backups, 1u);
}

TEST_F(BaseEncryptedFileManagerTest, ConstructionDiscardsBackupWithoutMarker)
{
    auto store = MakeStore();
    RegisterAndWrite(*store);
    // A backup with no marker is incomplete, so construction drops it instead of restoring the
    // stale copy.
    WriteFile((backupDir / "Config/a.json").string(), "stale");
    // Construction alone performs the check; the new store is discarded at once.
    MakeStore();
    EXPECT_FALSE(fs::exists(backupDir));
    EXPECT_EQ(ReadFile("Config/a.json"), "{\"a\":1}");
}

TEST_F(BaseEncryptedFileManagerTest, ConstructionRestoresWholeBackup)
{
    auto store = MakeStore();
    RegisterAndWrite(*store);
    store->SetEncryptionKey("old");
    auto const before = Tree(".");
    // Takes a marked backup, then stages a change left half done.
    store->BackupRegisteredFiles();
    // A change half done: new salts and key record, one file rewritten.
    store->RemoveSaltsAndPassKey();
    WriteFile((inputs / "ec_key").string(), "half-written");
    WriteFile("Config/a.json", "partly new");

    // The restore puts back key material and files from the backup and then removes it, so the
    // whole tree matches the snapshot taken before the backup.
    auto restored = MakeStore();
    EXPECT_FALSE(fs::exists(backupDir));
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(Tree("."), before);
    for (auto const& [file, text] : texts_)
        EXPECT_EQ(restored->Read(file), text);
}

// A restore that fails is reported by the construction, and keeps the backup
// and its marker for the next attempt.
TEST_F(BaseEncryptedFileManagerTest, FailedRestoreKeepsBackupForNextAttempt)
{
    struct FailingCopy : core::Filesystem {
        void RecursiveDirectoryCopy(path const&, path const&) override
        {
            // Every recursive copy fails with no_space_on_device, so the restore inside the
            // constructor throws.
            throw fs::filesystem_error("copy", boost::system::errc::make_error_code(boost::system::errc::no_space_on_device));
        }
    };
    auto store = MakeStore();
    RegisterAndWrite(*store);
    store->BackupRegisteredFiles();
    EXPECT_THROW(MakeStore(std::make_shared<FailingCopy>()), fs::filesystem_error);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_TRUE(fs::exists(backupDir / "Config/a.json"));
    // A normal construction then completes the restore and removes the backup.
    MakeStore();
    EXPECT_FALSE(fs::exists(backupDir));
}

// Kills a child process before its n-th filesystem step of a key change, for
// every n, and shows that the next store built over the same files restores
// them: every registered file reads back its text, and while the backup was
// whole, every byte of the files and key material is as before the change.
TEST_F(BaseEncryptedFileManagerTest, InterruptedKeyChangeIsRolledBack)
{
    struct KillingFilesystem : core::Filesystem {
        // left is the number of filesystem calls still allowed, and report is the write end of the
        // pipe.
        int left;
        int report;
        KillingFilesystem(int steps, int pipe) : left(steps), report(pipe) {}
        void Step()
        {
            // Earlier calls pass through; the n-th call kills the process before doing its work.
            if (--left > 0)
                return;
            // Checks the marker through Boost directly, so the check is not counted as a step.
            // Reports 'm' if the backup was marked complete at the kill, 'n' otherwise.
            char const state = fs::exists(marker) ? 'm' : 'n';
            (void)!::write(report, &state, 1);
            ::raise(SIGKILL);
        }
        // Each override calls Step first through the comma operator and only then the real
        // operation, so a kill always lands before the operation runs.
        bool exists(path const& p) override { return Step(), Filesystem::exists(p); }
        path relative(path const& p, path const& b) override { return Step(), Filesystem::relative(p, b); }
        void copy_file(path const& f, path const& t) override { Step(), Filesystem::copy_file(f, t); }
        void remove(path const& p) override { Step(), Filesystem::remove(p); }
        void remove_all(path const& p) override { Step(), Filesystem::remove_all(p); }
        void CreateParentDirectories(path const& p) override { Step(), Filesystem::CreateParentDirectories(p); }
        void RecursiveDirectoryCopy(path const& f, path const& t) override
        {
            Step(), Filesystem::RecursiveDirectoryCopy(f, t);
        }
        std::string ReadFileAsString(path const& p) override { return Step(), Filesystem::ReadFileAsString(p); }
        void VerifiedFileWrite(path const& p, std::string const& c) override
        {
            Step(), Filesystem::VerifiedFileWrite(p, c);
        }
    };

    struct Start {
        char const* name;
        bool encrypted;
    };
    // Runs the whole walk twice, once from plain files and once from files already encrypted under
    // "old".
    for (Start const start : {Start{"from plain", false}, Start{"from encrypted", true}}) {
        SCOPED_TRACE(start.name);
        fs::remove_all("Config");
        fs::remove_all("Logs");
        {
            auto store = MakeStore();
            RegisterAndWrite(*store);
            if (start.encrypted)
                store->SetEncryptionKey("old");
        }
        // before holds the bytes a rollback from a whole backup must return to. pristine keeps a
        // copy that resets the files for each attempt.
        auto const before = Stored();
        fs::remove_all("pristine");
        fs::create_directories("pristine");
        fs::copy("Config", "pristine/Config", fs::copy_options::recursive);
        fs::copy("Logs", "pristine/Logs", fs::copy_options::recursive);
        bool completed = false;
        int killedWithMarker = 0;
        // step climbs until a child finishes without being killed, so every filesystem call of the
        // change gets interrupted once.
        for (int step = 1; !completed; ++step) {
            SCOPED_TRACE(step);
            fs::remove_all("Config");
            fs::remove_all("Logs");
            // Copies pristine's contents, Config and Logs, back into the working directory.
            fs::copy("pristine", ".", fs::copy_options::recursive);
            int pipeFds[2];
            ASSERT_EQ(::pipe(pipeFds), 0);
            pid_t const child = ::fork();
            ASSERT_GE(child, 0);
            // The child builds its store over the killing filesystem, so the construction's own
            // filesystem calls count as steps too.
            if (child == 0) {
                ::close(pipeFds[0]);
                auto store = MakeStore(std::make_shared<KillingFilesystem>(step, pipeFds[1]));
                for (auto const& [file, text] : texts_)
                    store->Register(file);
                // After this change, _exit ends the child without running atexit handlers or
                // static destructors, so the forked copy of the test process runs no framework
                // shutdown.
                store->SetEncryptionKey("new");
                ::_exit(0);
            }
            ::close(pipeFds[1]);
            char state = 0;
            // If the child finished, its write end closed without sending a byte, so read returns
            // 0 and state stays 0.
            ssize_t const reported = ::read(pipeFds[0], &state, 1);
            ::close(pipeFds[0]);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            completed = WIFEXITED(status);
            // The child either finished or died of SIGKILL after reporting its state.
            ASSERT_TRUE(completed || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && reported == 1));

            // The parent's store, built after the kill, must clear the backup and marker and read
            // every text back.
            auto store = MakeStore();
            EXPECT_FALSE(fs::exists(backupDir));
            EXPECT_FALSE(fs::exists(marker));
            for (auto const& [file, text] : texts_)
                EXPECT_EQ(store->Read(file), text) << file;
            // Byte equality is required only when the kill came with the marker present, because
            // only then was the backup whole.
            if (state == 'm') {
                ++killedWithMarker;
                EXPECT_EQ(Stored(), before);
            }
        }
        // The walk passed through every state of the change.
        EXPECT_GT(killedWithMarker, 3);
    }
}

} // namespace
