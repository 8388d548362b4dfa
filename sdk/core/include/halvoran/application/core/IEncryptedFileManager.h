// The encrypted configuration-file store as its users see it.
//
// Users register each settings file once, then Write and Read whole texts;
// they never see ciphertext, keys or salts. While no pass key is set the
// store writes plain text. Read and Write are serialised by the store;
// Register, SetEncryptionKey and DecryptAllFiles must not run concurrently
// with anything else on the same store.
#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Halvoran::Application::Core {

enum class EncryptionType : std::int32_t {
    None = 0,   // no pass-key record: files are written in plain text
    Aes256 = 2, // AES-256 (CBC) under the stored pass key
};

class IEncryptedFileManager {
public:
    using path = boost::filesystem::path;

    virtual ~IEncryptedFileManager() = default;

    // Adds a file to those re-encrypted, backed up and decrypted with the
    // key material; touches no file.
    virtual void Register(path const& file) = 0;
    // New pass key: every registered file that exists is re-encrypted under
    // it, with a backup that the next construction of a store restores when
    // the change is interrupted.
    virtual void SetEncryptionKey(std::string const& passKey) = 0;
    // Every registered file back to plain text; the key material goes.
    virtual void DecryptAllFiles() = 0;
    // Stores the text, encrypted when a pass key is set; creates missing
    // parent directories.
    virtual void Write(path const& file, std::string const& text) = 0;
    // The file's text, decrypted when it is encrypted. A file that cannot
    // be opened or read throws std::runtime_error. A file that bears
    // only one of the envelope's markers, or an envelope whose body is no
    // whole number of cipher blocks, throws std::runtime_error rather than
    // pass for plain text.
    virtual std::string Read(path const& file) = 0;
    virtual EncryptionType GetEncryptionType() const = 0;
};

// The process-wide store over "./Config/Security", built on the first call
// (which rolls back an interrupted key change); every call returns the same
// object. A failed construction throws and is tried again by the next call.
std::shared_ptr<IEncryptedFileManager> DefaultEncryptedFileManager();

} // namespace Halvoran::Application::Core
