// The file store's cipher: AES-256 in CBC mode (not XTS, whatever the name).
// The pass-key record is protected by the master key and IV built from the
// salt files; the data key is derived from the pass-key record and the
// "PASSKEY_USAGE" salt. Nothing is cached between operations.
#pragma once

#include <halvoran/application/core/BaseEncryptedFileManager.h>
#include <halvoran/encryption/Encryption.h>

namespace Halvoran::Application::Core {

class AES256XTSEncryptedFileManager : public BaseEncryptedFileManager {
public:
    explicit AES256XTSEncryptedFileManager(std::shared_ptr<IFilesystem> filesystem);

    std::string EncryptData(std::string const& text) const override;
    std::string DecryptData(std::string const& content) const override;
    std::string EncryptPassKey(std::string const& passKey) const override;

    // The 16-character value that EncryptPassKey encrypted.
    std::string DecryptPassKey(std::string const& record) const;
    Encryption::Key MakeDataEncryptionKey(std::string const& value) const;

    // The process-wide instance behind DefaultEncryptedFileManager().
    static std::shared_ptr<AES256XTSEncryptedFileManager> SharedInstance();
};

} // namespace Halvoran::Application::Core
