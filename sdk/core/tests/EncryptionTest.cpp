/*
 * Tests the encryption helpers: the text envelope that marks encrypted data, the XOR and hashing
 * helpers that build seeds, key assembly from two byte tables, salt files kept on disk, and
 * AES256XTS encryption checked against the openssl command-line tool. The tests use paths relative
 * to the TempDirTest fixture and expect no salt or pass-key file at the start. Master key and IV
 * derivation read salts under the Seasoning path and create them on first use. Their results
 * therefore depend on which salt files exist and on the key tables last set.
 */
#include <halvoran/encryption/Encryption.h>

#include <halvoran/encryption/AES256XTS.h>
#include <halvoran/encryption/CryptographicSalt.h>

#include "testing/TempDirTest.h"

#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

#include <cstdlib>

#include <sys/stat.h>

namespace {
namespace enc = Halvoran::Encryption;
namespace xts = Halvoran::Encryption::AES256XTS;
namespace fs = boost::filesystem;
using testing::Each;
using testing::MatchesRegex;

class EncryptionTest : public testing_support::TempDirTest {
protected:
    // Relative directory where the default key material's salt files land;
    // KeysComeFromSaltsAndTables counts and deletes files here.
    static fs::path Seasoning() { return "Config/Security/Encryption/Inputs/Seasoning"; }

    // Lowercase hex, two digits per byte, high nibble first. The uint8_t cast keeps a negative
    // char from indexing outside the table, so a byte 0xff gives "ff", the form openssl enc takes
    // for -K and -iv.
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
};

TEST_F(EncryptionTest, EnvelopeRoundTripsByPosition)
{
    std::string const empty = enc::WrapData("");
    // The envelope adds 31 characters of prefix and 29 of suffix, so an empty payload wraps to
    // exactly 60.
    EXPECT_EQ(empty.size(), 60u);
    EXPECT_TRUE(enc::IsEncrypted(empty));
    EXPECT_EQ(enc::UnwrapData(empty), "");

    // The payload holds the suffix before the prefix. Unwrapping must strip the first 31 and the
    // last 29 characters rather than search for the markers, or this payload would come back cut.
    std::string const inner = enc::EncryptedDataSuffix() + "x" + enc::EncryptedDataPrefix();
    EXPECT_EQ(enc::UnwrapData(enc::WrapData(inner)), inner);
    EXPECT_EQ(enc::EncryptedDataPrefix().size(), 31u);
    EXPECT_EQ(enc::EncryptedDataSuffix().size(), 29u);
}

TEST_F(EncryptionTest, IsEncryptedCases)
{
    std::string const prefix = enc::EncryptedDataPrefix();
    std::string const suffix = enc::EncryptedDataSuffix();
    struct Case {
        char const* name;
        std::string text;
        bool encrypted;
    };
    // Only an exact prefix at the start and the suffix at the very end count; one trailing line
    // feed is enough to make the text read as plain.
    Case const cases[] = {
        {"wrapped", prefix + "data" + suffix, true},
        {"no suffix", prefix + "data", false},
        {"line feed after suffix", prefix + "data" + suffix + "\n", false},
        {"no prefix", "data" + suffix, false},
        {"plain json", "{\"a\":1}", false},
        {"empty", "", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(enc::IsEncrypted(c.text), c.encrypted);
    }
    // The prefix alone is 31 characters, shorter than the 60 the envelope needs, and unwrapping it
    // throws length_error.
    EXPECT_THROW(enc::UnwrapData(prefix), std::length_error);
}

TEST_F(EncryptionTest, XorCipherWritesSignedDecimal)
{
    // Each XOR result is written as a signed decimal byte with no separator, and a one-byte key
    // applies to every byte: 0x01^0x01 = 0 and 0x02^0x01 = 3 give "03".
    EXPECT_EQ(enc::XorCipher("\x01\x02", {0x01}), "03");
    // 0x00^0x80 = 0x80, which read as a signed byte is -128.
    EXPECT_EQ(enc::XorCipher(std::string(1, '\x00'), {0x80}), "-128");
    // 'a' (97) ^ 0x00 stays 97, and 'b' (98) ^ 0xff = 157, which is -99 as a signed byte; joined,
    // they give "97-99".
    EXPECT_EQ(enc::XorCipher("ab", {0x00, 0xff}), "97-99");
    try {
        enc::XorCipher("a", {});
        FAIL() << "no exception";
    } catch (std::logic_error const& e) {
        EXPECT_STREQ(e.what(), "Cannot perform xor cipher operation with an empty key vector");
    }
}

TEST_F(EncryptionTest, HashedSeedIsSixteenDigits)
{
    for (std::string const& text : std::vector<std::string>{"", "a", "PASSKEY_USAGE", std::string(1000, 'z')}) {
        SCOPED_TRACE(text.size());
        // Any input length, from empty to 1000 characters, yields exactly sixteen decimal digits.
        EXPECT_THAT(enc::GenerateHashedSeed(text), MatchesRegex("[0-9]{16}"));
    }
    EXPECT_EQ(enc::GenerateHashedSeed("a"), enc::GenerateHashedSeed("a"));
    // FormatDataEncryptionKey must agree with GenerateHashedSeed for the same text.
    EXPECT_EQ(xts::FormatDataEncryptionKey("abc"), enc::GenerateHashedSeed("abc"));
}

// The hash names salt files on disk: it must never change between builds.
TEST_F(EncryptionTest, StringHashIsStable)
{
    EXPECT_EQ(enc::StringHashText(""), "14695981039346656037");
    EXPECT_EQ(enc::StringHashText("a"), "12638187200555641996");
}

TEST_F(EncryptionTest, BinarySeedCases)
{
    struct Case {
        char const* name;
        std::string text;
        std::string seed;
    };
    // Digit i is the lowest bit of character i XORed with the lowest bit of the last character,
    // and positions past the text are '0'. For "aba": 1^1 = 0, 0^1 = 1, 1^1 = 0, so the seed
    // starts "010".
    Case const cases[] = {
        // Lowest bits 1, 0, 1 against the last byte's 1.
        {"three bytes", "aba", "0100000000000000"},
        {"empty", "", "0000000000000000"},
        // Only the first sixteen positions, but keyed by the last byte "b".
        {"long", std::string(20, 'a') + "b", "1111111111111111"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(enc::GenerateBinarySeed(c.text), c.seed);
    }
}

TEST_F(EncryptionTest, MakeKeyRepeatsHalvesAndChecksSelector)
{
    enc::ByteTable zero{}, one{};
    for (std::size_t r = 0; r < 10; ++r)
        for (std::size_t c = 0; c < 10; ++c) {
            zero[r][c] = static_cast<std::uint8_t>(r * 10 + c);
            one[r][c] = static_cast<std::uint8_t>(100 + r * 10 + c);
        }
    // Byte i takes its row from digit i of the first string and its column from digit i of the
    // second, in the table that selector digit i picks. So key[0] is zero[0][9] = 9 and key[1] is
    // one[1][8] = 118. The second half of the key repeats those sixteen bytes.
    enc::Key const key =
        enc::MakeKey(zero, one, "0123456789012345", "9876543210987654", "0101010101010101");
    EXPECT_EQ(key[0], 9);
    EXPECT_EQ(key[1], 100 + 18);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(key[i], key[i + 16]);

    try {
        // A selector character 'x', neither '0' nor '1', is refused with runtime_error.
        enc::MakeKey(zero, one, "0123456789012345", "9876543210987654", "010101010101010x");
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Failed to generate partial master key - unexpected value in binary seed array");
    }
    // A non-digit in an index string, 'a' here, surfaces as out_of_range instead.
    EXPECT_THROW(enc::MakeKey(zero, one, "a123456789012345", "9876543210987654", "0101010101010101"),
                 std::out_of_range);
}

TEST_F(EncryptionTest, SaltFileIsCreatedOnceOwnerOnly)
{
    // The salt file is named by the hash of the text plus ".salt" under the given directory. A new
    // one holds 16 bytes, is readable and writable by the owner only, and is reused unchanged when
    // the same text is asked for again.
    enc::CryptographicSalt const first("PASSKEY_USAGE", "salts");
    fs::path const file = fs::path("salts") / (enc::StringHashText("PASSKEY_USAGE") + ".salt");
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(first.Get().size(), 16u);
    EXPECT_EQ(fs::status(file).permissions(), fs::owner_read | fs::owner_write);
    EXPECT_EQ(enc::CryptographicSalt("PASSKEY_USAGE", "salts").Get(), first.Get());

    // An existing salt file is taken as it is, even when its length is not 16.
    WriteFile("salts/" + enc::StringHashText("odd") + ".salt", "short");
    EXPECT_EQ(enc::CryptographicSalt("odd", "salts").Get(), "short");
}

TEST_F(EncryptionTest, PassKeyFileMissing)
{
    // Both calls look at Config/Security/Encryption/Inputs/ec_key; once it exists, ReadPassKeyFile
    // returns its contents unchanged.
    EXPECT_FALSE(enc::HasPassKeyFile());
    try {
        enc::ReadPassKeyFile();
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Data encryption key does not exist");
    }
    WriteFile("Config/Security/Encryption/Inputs/ec_key", "record");
    EXPECT_TRUE(enc::HasPassKeyFile());
    EXPECT_EQ(enc::ReadPassKeyFile(), "record");
}

TEST_F(EncryptionTest, CipherLengthsAndErrors)
{
    // Fixed key material: whether a wrong key happens to pass the padding
    // check must not depend on the salts of the run.
    enc::Key key{};
    key.fill(0x11);
    enc::InitializationVector iv{};
    iv.fill(0x22);
    // Output is padded to whole 16-byte blocks with at least one byte of padding: 0 bytes give 16,
    // 16 give 32, 17 give 32.
    EXPECT_EQ(xts::Encrypt("", key, iv).size(), 16u);
    EXPECT_EQ(xts::Encrypt(std::string(16, 'a'), key, iv).size(), 32u);
    EXPECT_EQ(xts::Encrypt(std::string(17, 'a'), key, iv).size(), 32u);

    std::string const text = "first block.....second block and more";
    std::string const ciphertext = xts::Encrypt(text, key, iv);
    EXPECT_EQ(xts::Decrypt(ciphertext, key, iv), text);

    enc::InitializationVector otherIv = iv;
    otherIv[0] ^= 1;
    std::string const garbled = xts::Decrypt(ciphertext, key, otherIv);
    // A different IV garbles only the first 16-byte block. Each later block depends on the
    // ciphertext block before it, not on the IV, as in the AES-256-CBC mode that the openssl test
    // decrypts with.
    EXPECT_NE(garbled.substr(0, 16), text.substr(0, 16));
    EXPECT_EQ(garbled.substr(16), text.substr(16));

    enc::Key otherKey = key;
    otherKey[3] ^= 0x55;
    try {
        // The wrong key leaves a last block whose padding fails the check, reported as
        // runtime_error naming the OpenSSL call.
        xts::Decrypt(ciphertext, otherKey, iv);
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "EVP_DecryptFinal_ex failed");
    }
    // A length that is no whole number of blocks always fails.
    EXPECT_THROW(xts::Decrypt(ciphertext.substr(1), key, iv), std::runtime_error);
}

// The openssl tool, given the derived key and IV, reads what we wrote.
TEST_F(EncryptionTest, OpensslDecryptsOurCiphertext)
{
    enc::Key const key = xts::GetMasterEncryptionKey();
    enc::InitializationVector const iv = xts::GetInitializationVector();
    std::string const text = "{\"level\":\"Info\",\"console_enabled\":true}";
    WriteFile("cipher.bin", xts::Encrypt(text, key, iv));
    std::string const command = "openssl enc -d -aes-256-cbc -K " + Hex(key) + " -iv " + Hex(iv) +
                                " -in cipher.bin -out plain.txt";
    // Needs openssl on the PATH; a nonzero exit, such as a padding failure, fails the test before
    // the plaintext is compared.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile("plain.txt"), text);
}

TEST_F(EncryptionTest, KeysComeFromSaltsAndTables)
{
    enc::Key const key = xts::GetMasterEncryptionKey();
    // Derivation gives the same key again while the salt files stay as they are.
    EXPECT_EQ(xts::GetMasterEncryptionKey(), key);
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_EQ(key[i], key[i + 16]);
    // Three salt files: MASTER_KEY, INIT_VECTOR, and BINARY_SEED for the IV.
    xts::GetInitializationVector();
    EXPECT_EQ(std::distance(fs::directory_iterator(Seasoning()), fs::directory_iterator()), 3);

    enc::KeyTables tables = enc::KeyTables::Defaults();
    for (auto& row : tables.keySelectorZero)
        row.fill(0xaa);
    for (auto& row : tables.keySelectorOne)
        row.fill(0xaa);
    // Both tables set to 0xaa make every key byte 0xaa, whatever the salts select. Restoring
    // Defaults brings the original key back, so the tables are shared state that each later
    // derivation reads.
    enc::SetKeyTables(tables);
    enc::Key const fromSetting = xts::GetMasterEncryptionKey();
    enc::SetKeyTables(enc::KeyTables::Defaults());
    EXPECT_THAT(fromSetting, Each(0xaa));
    EXPECT_EQ(xts::GetMasterEncryptionKey(), key);

    // A new salt makes a new key; what it encrypted before no longer decrypts.
    EXPECT_EQ(enc::KeyTables::Defaults().keySelectorZero, enc::KeyMatrices::aes_key_mat_01);
    // Deleting the MASTER_KEY salt makes the next call create a fresh file and derive a different
    // key.
    fs::remove(Seasoning() / (enc::StringHashText("MASTER_KEY") + ".salt"));
    EXPECT_NE(xts::GetMasterEncryptionKey(), key);
    EXPECT_TRUE(fs::exists(Seasoning() / (enc::StringHashText("MASTER_KEY") + ".salt")));
}

TEST_F(EncryptionTest, UserPasswordKeysLiveInUsersDirectory)
{
    // The password key and IV use their own salts: three files under Users, and nothing is created
    // under Seasoning.
    xts::GetUserPasswordEncryptionKey();
    xts::GetUserPassIV();
    EXPECT_EQ(std::distance(fs::directory_iterator("Config/Security/Encryption/Users"), fs::directory_iterator()), 3);
    EXPECT_FALSE(fs::exists(Seasoning()));
}

} // namespace
