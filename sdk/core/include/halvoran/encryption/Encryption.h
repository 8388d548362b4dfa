// Building blocks of the encrypted file store: the envelope that marks an
// encrypted file, the pass-key record, text and seed transforms, the key
// tables and the key builder.
//
// Nothing is cached: every key or IV is rebuilt from the salt files on each
// use. Nothing here locks; the store serialises the first use of each salt.
#pragma once

#include <boost/filesystem/path.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Halvoran::Encryption {

// Salt ids. The texts, not the names, name the salt files; two of them hold
// the text the other one's name suggests, and stored salts depend on that.
extern std::string const master_key_salt_id;             // "MASTER_KEY"
extern std::string const pass_key_storage_salt_id;       // "PASSKEY_STORAGE"
extern std::string const pass_key_usage_salt_id;         // "PASSKEY_USAGE"
extern std::string const initialization_vector_salt_id;  // "BINARY_SEED"
extern std::string const binary_seed_generation_salt_id; // "INIT_VECTOR"
extern std::string const user_password_salt_id;          // "USER_PASSWORD"

// The temporary directory's "SaltGen"; set when the library loads.
extern boost::filesystem::path const saltGenDirectory;

using ByteTable = std::array<std::array<std::uint8_t, 10>, 10>;
using Key = std::array<std::uint8_t, 32>;
using InitializationVector = std::array<std::uint8_t, 16>;

namespace KeyMatrices {
// The built-in tables, the default of the key-table setting.
extern ByteTable const aes_key_mat_01;
extern ByteTable const aes_key_mat_03;
} // namespace KeyMatrices

// The four tables every key and IV is built from. They are a setting so that a
// product can keep its own values out of the shipped binary; every store that
// must read existing files needs the same tables that wrote them.
struct KeyTables {
    ByteTable keySelectorZero; // MakeKey's table for selector "0"
    ByteTable keySelectorOne;  // MakeKey's table for selector "1"
    ByteTable initializationVector;
    ByteTable userPasswordVector;

    static KeyTables const& Defaults();
};

// Process-wide; set it before the store is first used. Thread-safe.
void SetKeyTables(KeyTables const& tables);
KeyTables GetKeyTables();

// Stable 64-bit hash of bytes (FNV-1a), the same in every build: its decimal
// text names salt files and feeds every key.
std::uint64_t StringHash(std::string const& text);
std::string StringHashText(std::string const& text);

std::string EncryptedDataPrefix(); // "-----BEGIN ENCRYPTED DATA-----\n"
std::string EncryptedDataSuffix(); // "\n-----END ENCRYPTED DATA-----"
std::string WrapData(std::string const& data);
// Cuts by position; callers test IsEncrypted first. Throws std::length_error
// for a text shorter than prefix and suffix together.
std::string UnwrapData(std::string const& text);
bool IsEncrypted(std::string const& text);

// Security directory / "Encryption", where all key material lives.
boost::filesystem::path EncryptionDirectory();
// EncryptionDirectory() / "Inputs" / "Seasoning": the store's salt files.
boost::filesystem::path SaltDirectory();
// EncryptionDirectory() / "Inputs" / "ec_key".
boost::filesystem::path PassKeyFilePath();
bool HasPassKeyFile();
// Throws std::runtime_error "Data encryption key does not exist" when absent.
std::string ReadPassKeyFile();

// The salt followed by the text.
std::string Salt(std::string const& text, std::string const& salt);
// Decimal text of each byte XOR the key, read as a signed 8-bit number.
// Throws std::logic_error for an empty key.
std::string XorCipher(std::string const& text, std::vector<std::uint8_t> const& key);
// 16 decimal digits.
std::string GenerateHashedSeed(std::string const& text);
// 16 characters "0" or "1"; sixteen "0" for an empty text.
std::string GenerateBinarySeed(std::string const& text);

// Key byte i and i + 16 are taken from `zero` or `one` (by the selector
// character) at [row digit i][column digit i].
Key MakeKey(ByteTable const& zero, ByteTable const& one, std::string const& rows, std::string const& columns,
            std::string const& selector);

} // namespace Halvoran::Encryption
