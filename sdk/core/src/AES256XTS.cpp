/*
 * Builds the file store's AES-256 keys and IVs from salt files and the configured key tables, and
 * runs CBC over them. Every getter reads its salts again, creating missing ones, so results stay
 * equal only while salt files and tables do; user-password material uses salts under "Users".
 */
#include <halvoran/encryption/AES256XTS.h>

#include <halvoran/encoding/internal/Aes.h>
#include <halvoran/encryption/CryptographicSalt.h>

namespace Halvoran::Encryption::AES256XTS {
namespace fs = boost::filesystem;
using Encoding::Internal::AesEcryptType;

namespace {

fs::path UsersDirectory() { return EncryptionDirectory() / "Users"; }

// The row salt's digits pick table rows; the seed salt supplies both the column digits and the 0/1
// selector, so it shapes all 32 bytes.
Key KeyFromSalts(std::string const& rowSaltId, fs::path const& directory)
{
    std::string const rowSalt = CryptographicSalt(rowSaltId, directory).Get();
    std::string const seedSalt = CryptographicSalt(binary_seed_generation_salt_id, directory).Get();
    KeyTables const tables = GetKeyTables();
    return MakeKey(tables.keySelectorZero, tables.keySelectorOne, GenerateHashedSeed(rowSalt),
                   GenerateHashedSeed(seedSalt), GenerateBinarySeed(seedSalt));
}

InitializationVector VectorFromSalt(fs::path const& directory, ByteTable const& table)
{
    // GenerateHashedSeed yields 16 decimal digits, each a valid row: digit 7 at i = 12 reads
    // table[7][2].
    std::string const digits = GenerateHashedSeed(CryptographicSalt(initialization_vector_salt_id, directory).Get());
    InitializationVector iv{};
    for (std::size_t i = 0; i < iv.size(); ++i)
        iv[i] = table[static_cast<std::size_t>(digits[i] - '0')][i % 10];
    return iv;
}

} // namespace

std::string FormatDataEncryptionKey(std::string const& text) { return GenerateHashedSeed(text); }

Key GetMasterEncryptionKey() { return KeyFromSalts(master_key_salt_id, SaltDirectory()); }

Key GetUserPasswordEncryptionKey() { return KeyFromSalts(user_password_salt_id, UsersDirectory()); }

InitializationVector GetInitializationVector()
{
    return VectorFromSalt(SaltDirectory(), GetKeyTables().initializationVector);
}

InitializationVector GetUserPassIV() { return VectorFromSalt(UsersDirectory(), GetKeyTables().userPasswordVector); }

std::string Encrypt(std::string const& text, Key const& key, InitializationVector const& iv)
{
    // Ciphertext bytes are copied into the string unchanged, zero bytes included.
    std::vector<std::uint8_t> const bytes = Encoding::Internal::AesEncrypt<AesEcryptType::Cbc, 16, 32>(text, key, iv);
    return std::string(bytes.begin(), bytes.end());
}

std::string Decrypt(std::string const& ciphertext, Key const& key, InitializationVector const& iv)
{
    std::vector<std::uint8_t> const bytes(ciphertext.begin(), ciphertext.end());
    return Encoding::Internal::AesDecrypt<AesEcryptType::Cbc, 16, 32>(bytes, key, iv);
}

} // namespace Halvoran::Encryption::AES256XTS
