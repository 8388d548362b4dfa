/*
 * Exercises the AES-256 encrypted file manager against real files in a per-test temporary
 * directory from TempDirTest. The cases cover plain storage before a key exists, envelopes after
 * SetEncryptionKey, the pass key record and data key derivation, rejection of damaged envelopes,
 * and factory reset. Every test publishes a RecordingLog as the platform log, so the lines the
 * store logs can be checked afterwards. One test runs the openssl command line tool and needs it
 * on the PATH.
 */
#include <halvoran/application/core/AES256XTSEncryptedFileManager.h>

#include <halvoran/application/core/Filesystem.h>
#include <halvoran/encryption/AES256XTS.h>
#include <halvoran/encryption/CryptographicSalt.h>
#include <halvoran/encryption/Encryption.h>

#include "RecordingLog.h"
#include "testing/TempDirTest.h"

#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

#include <cstdlib>

namespace {
namespace core = Halvoran::Application::Core;
namespace enc = Halvoran::Encryption;
namespace xts = Halvoran::Encryption::AES256XTS;
namespace fs = boost::filesystem;
using core::EncryptionType;
using testing::EndsWith;
using testing::StartsWith;

class AES256XTSEncryptedFileManagerTest : public testing_support::TempDirTest {
protected:
    std::shared_ptr<core::AES256XTSEncryptedFileManager> MakeStore()
    {
        // Each call builds an independent store over the real filesystem. Tests that need failures
        // pass their own Filesystem subclass instead.
        return std::make_shared<core::AES256XTSEncryptedFileManager>(std::make_shared<core::Filesystem>());
    }

    // Lower-case hex, high nibble first: the byte 0xA5 gives "a5", so a 32-byte key gives 64
    // characters, the form that openssl's -K and -iv options take.
    static std::string Hex(auto const& bytes)
    {
        static char const digits[] = "0123456789abcdef";
        std::string out;
        for (auto b : bytes) {
            out += digits[static_cast<std::uint8_t>(b) >> 4];
            out += digits[static_cast<std::uint8_t>(b) & 15];
        }
        return out;
    }

    // log_ is declared before published_, so it already exists when published_ is built from it.
    std::shared_ptr<store_testing::RecordingLog> log_ = std::make_shared<store_testing::RecordingLog>();
    store_testing::ScopedPlatformLog published_{log_};
};

TEST_F(AES256XTSEncryptedFileManagerTest, PlainWithoutPassKey)
{
    auto store = MakeStore();
    // With no key set, the write creates the nested directories and stores the text byte for byte.
    store->Write("Config/deep/settings.json", "{\"a\":1}");
    EXPECT_EQ(ReadFile("Config/deep/settings.json"), "{\"a\":1}");
    EXPECT_EQ(store->Read("Config/deep/settings.json"), "{\"a\":1}");
    EXPECT_EQ(store->GetEncryptionType(), EncryptionType::None);
}

TEST_F(AES256XTSEncryptedFileManagerTest, EncryptedAfterKeyIsSet)
{
    auto store = MakeStore();
    WriteFile("plain.json", "written before");
    store->SetEncryptionKey("secret");
    EXPECT_EQ(store->GetEncryptionType(), EncryptionType::Aes256);
    // The pass key record is 32 bytes, readable and writable only by its owner.
    EXPECT_EQ(fs::file_size(enc::PassKeyFilePath()), 32u);
    EXPECT_EQ(fs::status(enc::PassKeyFilePath()).permissions(), fs::owner_read | fs::owner_write);

    // Unregistered plain files stay readable until their next write.
    EXPECT_EQ(store->Read("plain.json"), "written before");
    // It is the write after the key is set that turns this file into an envelope.
    store->Write("plain.json", "now encrypted");
    std::string const stored = ReadFile("plain.json");
    EXPECT_THAT(stored, StartsWith(enc::EncryptedDataPrefix()));
    EXPECT_THAT(stored, EndsWith(enc::EncryptedDataSuffix()));
    EXPECT_EQ(store->Read("plain.json"), "now encrypted");
}

// The openssl tool decrypts a stored file given the data key and IV the store
// derives, so the format is plain AES-256-CBC inside the envelope.
TEST_F(AES256XTSEncryptedFileManagerTest, OpensslDecryptsStoredFile)
{
    auto store = MakeStore();
    store->SetEncryptionKey("secret");
    std::string const text = "{\"console_enabled\":false,\"level\":\"Info\"}";
    store->Write("settings.json", text);

    // Rebuilds the data key the way the store does: read the pass key file, decrypt it, then
    // derive the key from the result.
    enc::Key const key = store->MakeDataEncryptionKey(store->DecryptPassKey(enc::ReadPassKeyFile()));
    enc::InitializationVector const iv = xts::GetInitializationVector();
    // Only the bytes between the markers go to openssl. The command has no -a option, so it reads
    // them as raw binary.
    WriteFile("cipher.bin", enc::UnwrapData(ReadFile("settings.json")));
    std::string const command =
        "openssl enc -d -aes-256-cbc -K " + Hex(key) + " -iv " + Hex(iv) + " -in cipher.bin -out plain.txt";
    // A nonzero exit fails here, whether from a wrong key, IV or padding, or from the tool being
    // absent.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile("plain.txt"), text);
}

TEST_F(AES256XTSEncryptedFileManagerTest, PassKeyRecordHoldsSaltedValue)
{
    auto store = MakeStore();
    std::string const record = store->EncryptPassKey("secret");
    // The 32-byte record decrypts to a 16-byte value: the storage salt plus the pass key,
    // formatted.
    EXPECT_EQ(record.size(), 32u);
    std::string const value = store->DecryptPassKey(record);
    EXPECT_EQ(value.size(), 16u);
    std::string const salt = enc::CryptographicSalt(enc::pass_key_storage_salt_id, enc::SaltDirectory()).Get();
    EXPECT_EQ(value, xts::FormatDataEncryptionKey(salt + "secret"));

    enc::Key const key = store->MakeDataEncryptionKey(value);
    std::string const usage = enc::CryptographicSalt(enc::pass_key_usage_salt_id, enc::SaltDirectory()).Get();
    std::string hash = enc::StringHashText(value);
    // The hash is cut or padded with '0' to exactly 16 characters. The data key is the usage salt
    // followed by those 16 characters.
    hash.resize(16, '0');
    EXPECT_EQ(std::string(key.begin(), key.end()), usage + hash);
}

TEST_F(AES256XTSEncryptedFileManagerTest, EnvelopeWithoutPassKeyFails)
{
    auto store = MakeStore();
    // With no key set, an envelope fails with the message below before any decryption is tried.
    WriteFile("x.json", enc::WrapData("garbage"));
    try {
        store->Read("x.json");
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Data encryption key does not exist");
    }
}

TEST_F(AES256XTSEncryptedFileManagerTest, ReadErrors)
{
    auto store = MakeStore();
    try {
        store->Read("absent.json");
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Unable to read file at absent.json as it does not exist");
    }
    store->SetEncryptionKey("secret");
    // 33 bytes is not a multiple of the 16-byte AES block, so decrypting them fails.
    WriteFile("damaged.json", enc::WrapData(std::string(33, 'x')));
    EXPECT_THROW(store->Read("damaged.json"), std::runtime_error);
}

// A file the store wrote and a failing disk cut short, or an envelope it
// never writes, is an error to the reader: taken as plain text, it would
// reach the caller as the settings themselves.
TEST_F(AES256XTSEncryptedFileManagerTest, DamagedEnvelopeFailsTheRead)
{
    auto store = MakeStore();
    store->SetEncryptionKey("secret");
    // 310 bytes of text become a 380-byte file. The cases below cut it in the middle, inside the
    // end marker, and at its last byte, and rebuild it with parts missing. The "no whole block"
    // case keeps 319 cipher bytes, which is not a multiple of 16.
    store->Write("a.json", std::string(310, 'x'));
    std::string const whole = ReadFile("a.json");
    ASSERT_EQ(whole.size(), 380u);
    std::string const prefix = enc::EncryptedDataPrefix();
    std::string const suffix = enc::EncryptedDataSuffix();
    std::string const cipher = enc::UnwrapData(whole);

    struct Case {
        char const* name;
        std::string content;
    } const cases[] = {
        {"cut in the data", whole.substr(0, 190)},
        {"cut in the end line", whole.substr(0, 364)},
        {"last byte cut", whole.substr(0, 379)},
        {"prefix alone", prefix},
        {"end line lost", prefix + cipher},
        {"begin line lost", cipher + suffix},
        {"no whole block", prefix + cipher.substr(0, 319) + suffix},
        {"no data", prefix + suffix},
        {"markers sharing their line feed", prefix + suffix.substr(1)},
    };
    // Every case overwrites the same file, and SCOPED_TRACE names the case that fails.
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        WriteFile("damaged.json", row.content);
        EXPECT_THROW(store->Read("damaged.json"), std::runtime_error);
    }
    // What the store writes still reads, plain text included.
    EXPECT_EQ(store->Read("a.json"), std::string(310, 'x'));
    // An empty text round-trips as empty.
    store->Write("empty.json", "");
    EXPECT_EQ(store->Read("empty.json"), "");
    // A file that holds only the end marker, with no begin marker before it, is still read as
    // plain text.
    WriteFile("plain.json", "-----END ENCRYPTED DATA----- {}");
    EXPECT_EQ(store->Read("plain.json"), "-----END ENCRYPTED DATA----- {}");
}

TEST_F(AES256XTSEncryptedFileManagerTest, NewUsageSaltLosesOldEnvelopes)
{
    auto store = MakeStore();
    store->SetEncryptionKey("secret");
    store->Write("a.json", "text");
    // The usage salt file is named by the hash of "PASSKEY_USAGE" plus ".salt". Once it is
    // removed, the next read derives its data key from a new usage salt.
    fs::remove(enc::SaltDirectory() / (enc::StringHashText("PASSKEY_USAGE") + ".salt"));
    // The new data key either fails the padding check or yields other bytes.
    std::string read;
    try {
        read = store->Read("a.json");
    } catch (std::runtime_error const&) {
    }
    // read stays empty if the read threw, and empty also differs from "text".
    EXPECT_NE(read, "text");
}

TEST_F(AES256XTSEncryptedFileManagerTest, DefaultStoreIsOneObject)
{
    // Compares the shared pointers, so both calls must return the same object.
    EXPECT_EQ(core::DefaultEncryptedFileManager(), core::DefaultEncryptedFileManager());
    EXPECT_EQ(core::DefaultEncryptedFileManager()->GetEncryptionType(), EncryptionType::None);
}

TEST_F(AES256XTSEncryptedFileManagerTest, FactoryResetRemovesKeyAndFiles)
{
    auto store = MakeStore();
    store->Register("Config/a.json");
    store->Register("Config/missing.json");
    store->SetEncryptionKey("secret");
    store->Write("Config/a.json", "x");
    WriteFile("Config/Security/Encryption/Backup/keep", "kept");
    // The result is an error code, and false means no error. A registered file that does not exist
    // is not an error.
    EXPECT_FALSE(store->FactoryReset());
    EXPECT_FALSE(fs::exists("Config/a.json"));
    EXPECT_FALSE(fs::exists("Config/Security/Encryption/Inputs"));
    // The backup directory survives the reset.
    EXPECT_TRUE(fs::exists("Config/Security/Encryption/Backup/keep"));
    EXPECT_EQ(store->GetEncryptionType(), EncryptionType::None);
    EXPECT_EQ(log_->Records().back().second, "Performing Factory Reset For Encrypted File Manager");
}

// A file kept because it could not be read, and the new file of a save that
// never finished, hold the user's settings: the reset removes them with the
// registered file, also when that one is gone, and leaves every other name
// alone.
TEST_F(AES256XTSEncryptedFileManagerTest, FactoryResetRemovesTheFilesKeptBesideRegisteredOnes)
{
    auto store = MakeStore();
    store->Register("Config/a.json");
    store->Register("Config/gone.json");
    // Removed: a registered name followed by ".unreadable", or by ".unreadable." and a number from
    // 2 to 100, or by ".new-" and eight hex digits. This holds even when the registered file
    // itself is gone.
    std::vector<std::string> const removed = {"Config/a.json", "Config/a.json.unreadable",
                                              "Config/a.json.unreadable.2", "Config/a.json.unreadable.100",
                                              "Config/gone.json.unreadable.7", "Config/a.json.new-0123abcd",
                                              "Config/gone.json.new-89abcdef"};
    // Kept: the numbers 1 and 101, a suffix that is not a number, ".new" with no suffix, seven hex
    // digits, an unregistered name, and a matching name in another directory.
    std::vector<std::string> const kept = {"Config/a.json.unreadable.101", "Config/a.json.unreadable.1",
                                           "Config/a.json.unreadable.x", "Config/a.json.new",
                                           "Config/b.json.unreadable", "Config/b.json.new-0123abcd",
                                           "Config/a.json.new-0123abc", "a.json.new-0123abcd"};
    for (auto const& file : removed)
        WriteFile(file, "x");
    for (auto const& file : kept)
        WriteFile(file, "x");
    EXPECT_FALSE(store->FactoryReset());
    for (auto const& file : removed)
        EXPECT_FALSE(fs::exists(file)) << file;
    for (auto const& file : kept)
        EXPECT_TRUE(fs::exists(file)) << file;
}

// A reset that cannot delete a file says so, in its result and in the log.
TEST_F(AES256XTSEncryptedFileManagerTest, FailedFactoryResetIsReported)
{
    struct Refusing : core::Filesystem {
        // Every removal throws permission_denied, so nothing can be deleted.
        void remove(path const&) override
        {
            throw fs::filesystem_error("remove", boost::system::errc::make_error_code(boost::system::errc::permission_denied));
        }
    };
    auto store = std::make_shared<core::AES256XTSEncryptedFileManager>(std::make_shared<Refusing>());
    store->Register("a.json");
    WriteFile("a.json", "x");
    // The removal error comes back as the reset's result.
    boost::system::error_code const result = store->FactoryReset();
    EXPECT_EQ(result, boost::system::errc::permission_denied);
    EXPECT_TRUE(fs::exists("a.json"));
    auto const last = log_->Records().back();
    EXPECT_EQ(last.first, core::QZLS_ERROR);
    EXPECT_THAT(last.second,
                StartsWith("Failed To Perform Factory Reset For Encrypted File Manager due to the following error: "));
}

} // namespace
