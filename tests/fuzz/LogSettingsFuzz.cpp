// The log settings document as the log configuration loads it: any content
// gives settings within the limits the log service relies on, never a crash.
#include <halvoran/application/core/Filesystem.h>
#include <halvoran/application/core/QzPlatformLogConfiguration.h>

#include <boost/filesystem/operations.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <utility>

namespace {

namespace Core = Halvoran::Application::Core;
namespace fs = boost::filesystem;

// Hands out the input as the file's text; saves go nowhere.
class InputStore : public Core::IEncryptedFileManager {
public:
    explicit InputStore(std::string text) : text_(std::move(text)) {}
    void Register(path const&) override {}
    void SetEncryptionKey(std::string const&) override {}
    void DecryptAllFiles() override {}
    void Write(path const&, std::string const&) override {}
    std::string Read(path const&) override { return text_; }
    Core::EncryptionType GetEncryptionType() const override { return Core::EncryptionType::None; }

private:
    std::string text_;
};

std::string folder;

void RemoveFolder()
{
    boost::system::error_code ignored;
    fs::remove_all(folder, ignored);
}

// A folder whose settings file exists, so that loading reads it.
fs::path const& Location()
{
    static fs::path const location = [] {
        folder = (fs::temp_directory_path() / "log-settings-fuzz-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        std::atexit(RemoveFolder);
        std::ofstream(folder + "/LogSettings.json");
        return fs::path(folder);
    }();
    return location;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    auto const store = std::make_shared<InputStore>(std::string(reinterpret_cast<char const*>(data), size));
    Core::QzPlatformLogConfiguration const settings(Location(), Core::QZLS_INFO, false, 10, 1000, store,
                                                    std::make_shared<Core::Filesystem>());
    long long const count = settings.GetMaxFileCount();
    long long const bytes = settings.GetMaxFileSize();
    if (count < 1 || bytes < 1 || count * bytes > std::numeric_limits<std::int32_t>::max())
        __builtin_trap();
    return 0;
}
