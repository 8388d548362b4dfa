#include <halvoran/application/core/AES256XTSEncryptedFileManager.h>

#include <halvoran/application/core/Filesystem.h>
#include <halvoran/encryption/AES256XTS.h>
#include <halvoran/encryption/CryptographicSalt.h>

#include <algorithm>
#include <stdexcept>

namespace Halvoran::Application::Core {
namespace xts = Encryption::AES256XTS;

namespace {
constexpr char DAMAGED_ENVELOPE[] = "Encrypted data is incomplete or damaged";
} // namespace

AES256XTSEncryptedFileManager::AES256XTSEncryptedFileManager(std::shared_ptr<IFilesystem> filesystem)
    : BaseEncryptedFileManager(EncryptionType::Aes256, std::move(filesystem))
{
}

std::string AES256XTSEncryptedFileManager::EncryptData(std::string const& text) const
{
    if (GetEncryptionType() == EncryptionType::None)
        return text;
    std::string const value = DecryptPassKey(Encryption::ReadPassKeyFile());
    Encryption::InitializationVector const iv = xts::GetInitializationVector();
    return Encryption::WrapData(xts::Encrypt(text, MakeDataEncryptionKey(value), iv));
}

std::string AES256XTSEncryptedFileManager::DecryptData(std::string const& content) const
{
    std::string const prefix = Encryption::EncryptedDataPrefix();
    std::string const suffix = Encryption::EncryptedDataSuffix();
    bool const begins = content.starts_with(prefix);
    bool const ends = content.ends_with(suffix);
    if (!begins && !ends)
        return content;
    // Without a pass key every envelope fails alike, whole or not.
    std::string const record = Encryption::ReadPassKeyFile();
    // One marker without the other, or a body the cipher never writes, is an
    // envelope cut short or damaged on disk. Handed out as text it would look
    // like a plain file with invalid content, and its user would replace it.
    std::size_t const markers = prefix.size() + suffix.size();
    if (!begins || !ends || content.size() <= markers || (content.size() - markers) % 16 != 0)
        throw std::runtime_error(DAMAGED_ENVELOPE);
    std::string const value = DecryptPassKey(record);
    Encryption::InitializationVector const iv = xts::GetInitializationVector();
    return xts::Decrypt(Encryption::UnwrapData(content), MakeDataEncryptionKey(value), iv);
}

std::string AES256XTSEncryptedFileManager::EncryptPassKey(std::string const& passKey) const
{
    std::string const salt =
        Encryption::CryptographicSalt(Encryption::pass_key_storage_salt_id, Encryption::SaltDirectory()).Get();
    std::string const value = xts::FormatDataEncryptionKey(Encryption::Salt(passKey, salt));
    return xts::Encrypt(value, xts::GetMasterEncryptionKey(), xts::GetInitializationVector());
}

std::string AES256XTSEncryptedFileManager::DecryptPassKey(std::string const& record) const
{
    return xts::Decrypt(record, xts::GetMasterEncryptionKey(), xts::GetInitializationVector());
}

Encryption::Key AES256XTSEncryptedFileManager::MakeDataEncryptionKey(std::string const& value) const
{
    std::string hash = Encryption::StringHashText(value);
    hash.resize(16, '0');
    std::string const salted = Encryption::Salt(
        hash, Encryption::CryptographicSalt(Encryption::pass_key_usage_salt_id, Encryption::SaltDirectory()).Get());
    // A salt file of another length than 16 bytes (damaged or foreign) gives a
    // shorter or longer text; the key takes what fits and stays zero beyond.
    Encryption::Key key{};
    std::copy_n(salted.begin(), std::min(salted.size(), key.size()), key.begin());
    return key;
}

std::shared_ptr<AES256XTSEncryptedFileManager> AES256XTSEncryptedFileManager::SharedInstance()
{
    // A throwing construction leaves the static uninitialised, so the next
    // call tries again.
    static std::shared_ptr<AES256XTSEncryptedFileManager> const instance =
        std::make_shared<AES256XTSEncryptedFileManager>(std::make_shared<Filesystem>());
    return instance;
}

std::shared_ptr<IEncryptedFileManager> DefaultEncryptedFileManager()
{
    return AES256XTSEncryptedFileManager::SharedInstance();
}

} // namespace Halvoran::Application::Core
