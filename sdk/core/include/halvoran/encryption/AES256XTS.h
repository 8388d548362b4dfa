// Keys, IVs and AES-256-CBC for the file store (CBC despite the name).
// Keys and IVs are rebuilt from the salt files under the security directory
// on every call; see Encryption.h for the tables they draw on.
#pragma once

#include <halvoran/encryption/Encryption.h>

#include <string>

namespace Halvoran::Encryption::AES256XTS {

// The 16 characters of GenerateHashedSeed(text).
std::string FormatDataEncryptionKey(std::string const& text);

Key GetMasterEncryptionKey();
Key GetUserPasswordEncryptionKey();
InitializationVector GetInitializationVector();
InitializationVector GetUserPassIV();

// Raw ciphertext bytes, PKCS#7 padded.
std::string Encrypt(std::string const& text, Key const& key, InitializationVector const& iv);
// Throws std::runtime_error ("EVP_DecryptFinal_ex failed" as a rule) for a
// wrong key or damaged ciphertext.
std::string Decrypt(std::string const& ciphertext, Key const& key, InitializationVector const& iv);

} // namespace Halvoran::Encryption::AES256XTS
