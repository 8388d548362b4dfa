// The file store's reader of a file's content, under a pass key: plain text
// comes back unchanged and never fails; a content bearing either envelope
// marker is decrypted whole or refused, never handed back as text. The salts
// are fixed, so that the envelopes of the corpus stay readable.
#include <halvoran/application/core/AES256XTSEncryptedFileManager.h>
#include <halvoran/application/core/Filesystem.h>
#include <halvoran/encryption/Encryption.h>

#include <boost/filesystem/operations.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

namespace Core = Halvoran::Application::Core;
namespace Encryption = Halvoran::Encryption;
namespace fs = boost::filesystem;

// The store keeps its key material below the working directory: each input
// runs in a private folder, and the caller's folder comes back after it, so
// that relative corpus and artifact paths keep working.
class InKeyFolder {
public:
    explicit InKeyFolder(std::string const& folder) : previous_(open(".", O_RDONLY | O_DIRECTORY))
    {
        if (previous_ < 0 || chdir(folder.c_str()) != 0)
            std::abort();
    }
    ~InKeyFolder()
    {
        if (fchdir(previous_) != 0)
            std::abort();
        close(previous_);
    }
    InKeyFolder(InKeyFolder const&) = delete;
    InKeyFolder& operator=(InKeyFolder const&) = delete;

private:
    int previous_;
};

std::string keyFolder;

void RemoveKeyFolder()
{
    boost::system::error_code ignored;
    fs::remove_all(keyFolder, ignored);
}

void WriteBytes(fs::path const& path, std::string const& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path.string(), std::ios::binary) << bytes;
}

Core::AES256XTSEncryptedFileManager const& Store()
{
    static auto const store = [] {
        keyFolder = (fs::temp_directory_path() / "envelope-fuzz-XXXXXX").string();
        if (!mkdtemp(keyFolder.data()))
            std::abort();
        std::atexit(RemoveKeyFolder);
        InKeyFolder const inside(keyFolder);
        char const* const ids[] = {"MASTER_KEY", "INIT_VECTOR", "BINARY_SEED", "PASSKEY_STORAGE", "PASSKEY_USAGE"};
        for (std::string const id : ids)
            WriteBytes(Encryption::SaltDirectory() / (Encryption::StringHashText(id) + ".salt"),
                       id.substr(0, 4) + "-salt-bytes!");
        auto made = std::make_shared<Core::AES256XTSEncryptedFileManager>(std::make_shared<Core::Filesystem>());
        WriteBytes(Encryption::PassKeyFilePath(), made->EncryptPassKey("fuzz"));
        return made;
    }();
    return *store;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const content(reinterpret_cast<char const*>(data), size);
    bool const marked =
        content.starts_with(Encryption::EncryptedDataPrefix()) || content.ends_with(Encryption::EncryptedDataSuffix());
    auto const& store = Store();
    InKeyFolder const inside(keyFolder);
    try {
        std::string const text = store.DecryptData(content);
        if (marked ? !Encryption::IsEncrypted(content) : text != content)
            __builtin_trap();
    } catch (std::runtime_error const&) {
        if (!marked)
            __builtin_trap();
    }
    return 0;
}
