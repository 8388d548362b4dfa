/*
 * Helpers for an encryption scheme: an envelope of BEGIN/END lines around encrypted text, a 64-bit
 * string hash, seeds turned into 16-character strings, and MakeKey, which picks key bytes out of
 * byte tables. The tables in use sit in one process-wide KeyTables guarded by tablesMutex; they
 * start as KeyTables::Defaults, SetKeyTables replaces them and GetKeyTables returns a copy. The
 * pass key file and salt paths sit under the platform's security path, and ReadPassKeyFile throws
 * when the pass key file is absent.
 */
#include <halvoran/encryption/Encryption.h>

#include <halvoran/application/core/FileUtilities.h>
#include <halvoran/application/core/QzPlatform.h>

#include <boost/filesystem/operations.hpp>

#include <mutex>
#include <stdexcept>

namespace Halvoran::Encryption {
namespace fs = boost::filesystem;

std::string const master_key_salt_id = "MASTER_KEY";
std::string const pass_key_storage_salt_id = "PASSKEY_STORAGE";
std::string const pass_key_usage_salt_id = "PASSKEY_USAGE";
std::string const initialization_vector_salt_id = "BINARY_SEED";
std::string const binary_seed_generation_salt_id = "INIT_VECTOR";
std::string const user_password_salt_id = "USER_PASSWORD";

// Built while the library loads, which is what creates "./Temp" then.
fs::path const saltGenDirectory = fs::path(Application::Core::QzPlatform::DefaultTempPath()) / "SaltGen";

namespace KeyMatrices {

ByteTable const aes_key_mat_01 = {{
    {0x09, 0x34, 0x4e, 0x6e, 0x00, 0xbb, 0x66, 0x33, 0xfa, 0x0c},
    {0xbf, 0x14, 0x16, 0x97, 0xf3, 0x3e, 0x76, 0xeb, 0x43, 0x5b},
    {0xe0, 0x0d, 0x6d, 0x2b, 0xa5, 0x28, 0x6b, 0x68, 0xc6, 0xf4},
    {0x55, 0xbe, 0x69, 0x6d, 0x6a, 0x3b, 0x86, 0x74, 0x52, 0x9d},
    {0x48, 0x0f, 0xdf, 0xdb, 0xcf, 0xff, 0xc0, 0xa8, 0x3f, 0x80},
    {0x39, 0xb6, 0x5a, 0xaf, 0xe8, 0x85, 0xda, 0xde, 0xb9, 0xb4},
    {0x97, 0x9c, 0x79, 0x3c, 0x6d, 0x85, 0x50, 0xe6, 0xdf, 0xc5},
    {0x60, 0x98, 0x0d, 0xc3, 0x22, 0x41, 0xa0, 0x90, 0x3c, 0xce},
    {0xd1, 0xb4, 0xfb, 0x55, 0xd1, 0x07, 0x2f, 0xe1, 0x30, 0xd0},
    {0xf3, 0x66, 0x75, 0x65, 0xdf, 0x0f, 0x0e, 0xae, 0x41, 0x74},
}};

ByteTable const aes_key_mat_03 = {{
    {0x2a, 0xb0, 0x81, 0xda, 0xd8, 0xf9, 0xf2, 0xb7, 0x79, 0x6d},
    {0x8d, 0x6a, 0xa7, 0xdc, 0xbc, 0x70, 0xeb, 0x00, 0x8d, 0x85},
    {0x89, 0xf7, 0x5f, 0xbb, 0x2b, 0x7c, 0x40, 0xe7, 0x09, 0x07},
    {0x09, 0x1c, 0xd4, 0x7a, 0x45, 0xa0, 0x66, 0x1b, 0x1d, 0x45},
    {0xeb, 0x3f, 0xef, 0xbe, 0x96, 0xa0, 0x19, 0xc2, 0xa3, 0x79},
    {0x22, 0x7e, 0x4b, 0xf3, 0xf1, 0x8c, 0x24, 0x09, 0xcf, 0xc6},
    {0x05, 0x35, 0x3a, 0x73, 0x16, 0x5e, 0x08, 0x86, 0x6f, 0x37},
    {0xba, 0x7a, 0x44, 0x1f, 0xdc, 0x62, 0x24, 0x64, 0xbd, 0x9b},
    {0x2d, 0x27, 0x6d, 0x5d, 0x59, 0xb2, 0x73, 0x28, 0xa4, 0x02},
    {0xb7, 0xb0, 0xf2, 0x08, 0x9f, 0x25, 0xe1, 0xf2, 0xf1, 0xf1},
}};

} // namespace KeyMatrices

namespace {

ByteTable const initializationVectorTable = {{
    {0xef, 0x3b, 0xa3, 0xfd, 0xfd, 0x3f, 0x0b, 0x2d, 0x19, 0x45},
    {0xbe, 0xc0, 0xd3, 0xcb, 0xc2, 0x80, 0x8d, 0x25, 0xe2, 0xdd},
    {0x01, 0x02, 0x38, 0xaa, 0x73, 0x53, 0xf5, 0x19, 0xde, 0x73},
    {0x66, 0x0a, 0xd7, 0x7a, 0xb1, 0x9f, 0xf7, 0x42, 0x62, 0x48},
    {0x19, 0x63, 0xd1, 0x61, 0x88, 0xa8, 0x19, 0xa7, 0x7e, 0xc1},
    {0x07, 0xd9, 0x4b, 0x8f, 0xbf, 0x3e, 0x59, 0x28, 0x15, 0xa9},
    {0xd4, 0x8d, 0x5a, 0xa7, 0x16, 0xda, 0x18, 0xd5, 0x0d, 0x87},
    {0xf7, 0x75, 0x2a, 0xbc, 0xd7, 0xac, 0xa0, 0xc6, 0x30, 0x32},
    {0x32, 0x6a, 0x8b, 0x18, 0x07, 0x20, 0x5f, 0xaf, 0xab, 0x09},
    {0xff, 0x3b, 0x87, 0xcc, 0x18, 0x14, 0xf9, 0xd6, 0xe7, 0xe6},
}};

ByteTable const userPasswordVectorTable = {{
    {0x6b, 0x4d, 0x3e, 0x4a, 0x07, 0x8c, 0x23, 0x84, 0x43, 0x0a},
    {0xed, 0xb7, 0x19, 0x94, 0x65, 0x70, 0xa4, 0xb4, 0xfe, 0x7d},
    {0x62, 0x2f, 0x2a, 0xc7, 0x1e, 0x0d, 0x52, 0x53, 0x06, 0xd2},
    {0x72, 0xa0, 0x6b, 0x7d, 0xa6, 0x67, 0x3f, 0x96, 0x49, 0x92},
    {0xdd, 0x22, 0xd7, 0xcf, 0xa9, 0x82, 0x72, 0xe6, 0xe9, 0x60},
    {0x17, 0x42, 0x53, 0x2e, 0x69, 0xbb, 0xec, 0x08, 0x54, 0xf6},
    {0x46, 0x7f, 0x6f, 0xc1, 0x5c, 0x4e, 0xf5, 0x7b, 0xf8, 0x32},
    {0xab, 0xbb, 0x34, 0x12, 0x18, 0x6c, 0xb5, 0x7c, 0xe8, 0xbc},
    {0x05, 0x54, 0x78, 0x7d, 0xce, 0x8d, 0x17, 0x43, 0xfc, 0xe4},
    {0xf9, 0x39, 0xed, 0x40, 0x89, 0x25, 0xa7, 0x08, 0x0d, 0x98},
}};

std::mutex tablesMutex;
KeyTables& CurrentTables()
{
    // Built on first use from Defaults, and only ever touched while tablesMutex is held.
    static KeyTables tables = KeyTables::Defaults();
    return tables;
}

std::string const prefix = "-----BEGIN ENCRYPTED DATA-----\n";
std::string const suffix = "\n-----END ENCRYPTED DATA-----";

// Pads short text with '0' up to 16 characters or cuts longer text to its first 16; "123" becomes
// "1230000000000000".
std::string FitTo16(std::string text)
{
    text.resize(16, '0');
    return text;
}

} // namespace

KeyTables const& KeyTables::Defaults()
{
    static KeyTables const defaults{KeyMatrices::aes_key_mat_01, KeyMatrices::aes_key_mat_03,
                                    initializationVectorTable, userPasswordVectorTable};
    return defaults;
}

void SetKeyTables(KeyTables const& tables)
{
    // The whole struct is assigned under the lock, so a concurrent GetKeyTables sees either the
    // old tables or the new ones, never a mix.
    std::lock_guard lock(tablesMutex);
    CurrentTables() = tables;
}

KeyTables GetKeyTables()
{
    std::lock_guard lock(tablesMutex);
    // Returned by value, so the caller's copy stays valid after the lock is released, even if the
    // tables are replaced later.
    return CurrentTables();
}

// Starts from a fixed 64-bit value and, for each byte, xors the byte in and then multiplies by a
// fixed constant, with unsigned overflow wrapping modulo 2^64. Empty text returns the start value.
// Bytes are read as unsigned char so high bytes are not sign-extended.
std::uint64_t StringHash(std::string const& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Decimal text of the hash, at most 20 digits.
std::string StringHashText(std::string const& text) { return std::to_string(StringHash(text)); }

std::string EncryptedDataPrefix() { return prefix; }

std::string EncryptedDataSuffix() { return suffix; }

std::string WrapData(std::string const& data) { return prefix + data + suffix; }

// Only strips the envelope's lengths and never checks that the prefix and suffix are really there,
// so callers test IsEncrypted first. Text shorter than both parts together throws length_error.
std::string UnwrapData(std::string const& text)
{
    if (text.size() < prefix.size() + suffix.size())
        throw std::length_error("encrypted data is shorter than its envelope");
    return text.substr(prefix.size(), text.size() - prefix.size() - suffix.size());
}

bool IsEncrypted(std::string const& text)
{
    return text.size() >= prefix.size() && text.size() >= suffix.size() && text.starts_with(prefix) &&
           text.ends_with(suffix);
}

fs::path EncryptionDirectory()
{
    return fs::path(Application::Core::QzPlatform::DefaultSecurityPath()) / "Encryption";
}

fs::path SaltDirectory() { return EncryptionDirectory() / "Inputs" / "Seasoning"; }

fs::path PassKeyFilePath() { return EncryptionDirectory() / "Inputs" / "ec_key"; }

bool HasPassKeyFile() { return fs::exists(PassKeyFilePath()); }

std::string ReadPassKeyFile()
{
    if (!HasPassKeyFile())
        throw std::runtime_error("Data encryption key does not exist");
    return Application::Core::ReadFileAsString(PassKeyFilePath());
}

// Prepends the salt: Salt("abc", "X") gives "Xabc".
std::string Salt(std::string const& text, std::string const& salt) { return salt + text; }

// XORs each byte with key[i % key.size()], reads the result as a signed 8-bit number and appends
// its decimal text with no separator. For example, byte 0x41 with key byte 0xC1 gives 0x80,
// written as "-128". Each input byte therefore yields one to four characters.
std::string XorCipher(std::string const& text, std::vector<std::uint8_t> const& key)
{
    if (key.empty())
        throw std::logic_error("Cannot perform xor cipher operation with an empty key vector");
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto const x = static_cast<std::int8_t>(static_cast<std::uint8_t>(text[i]) ^ key[i % key.size()]);
        out += std::to_string(static_cast<int>(x));
    }
    return out;
}

// Hashes the text, then hashes that decimal string, joins both and keeps the first 16 characters,
// so the seed is all decimal digits. When the first hash has 16 or more digits, only its digits
// appear.
std::string GenerateHashedSeed(std::string const& text)
{
    std::string const first = StringHashText(text);
    return FitTo16(first + StringHashText(first));
}

// Empty text gives sixteen '0's. Otherwise each of the first 16 bytes gives '1' where its lowest
// bit differs from the last byte's lowest bit, and '0' where it matches, then the result is padded
// with '0'. For "ab" (0x61, 0x62), 'a' differs and 'b' matches, giving "1000000000000000".
std::string GenerateBinarySeed(std::string const& text)
{
    if (text.empty())
        return std::string(16, '0');
    // XorCipher of a byte's bit string with the last byte's bit string ends
    // in the XOR of their lowest bits, which is all that is kept of it.
    auto const lastLowBit = static_cast<std::uint8_t>(text.back()) & 1u;
    std::string seed;
    for (std::size_t i = 0; i < text.size() && i < 16; ++i)
        seed += ((static_cast<std::uint8_t>(text[i]) & 1u) != lastLowBit) ? '1' : '0';
    return FitTo16(seed);
}

// Builds a key whose bytes 16 to 31 repeat bytes 0 to 15. For each i below 16, selector[i] picks
// table zero or one, and rows[i] and columns[i], read as digits, give the row and column. For
// example, selector "1…", rows "3…" and columns "7…" set key[0] and key[16] to one[3][7]. A string
// shorter than 16 characters, or a row or column character outside the table's range, throws
// out_of_range from at().
Key MakeKey(ByteTable const& zero, ByteTable const& one, std::string const& rows, std::string const& columns,
            std::string const& selector)
{
    Key key{};
    for (std::size_t i = 0; i < 16; ++i) {
        char const choice = selector.at(i);
        // Only '0' and '1' are valid selectors; anything else is rejected before any table is
        // touched.
        if (choice != '0' && choice != '1')
            throw std::runtime_error("Failed to generate partial master key - unexpected value in binary seed array");
        auto const row = static_cast<std::size_t>(rows.at(i) - '0');
        auto const column = static_cast<std::size_t>(columns.at(i) - '0');
        ByteTable const& table = choice == '0' ? zero : one;
        key[i] = key[i + 16] = table.at(row).at(column);
    }
    return key;
}

} // namespace Halvoran::Encryption
