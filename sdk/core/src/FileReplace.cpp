#include <halvoran/platformconfiguration/FileReplace.h>

#include <halvoran/platformconfiguration/Exception.h>

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace Halvoran::PlatformConfiguration::Detail {
namespace fs = boost::filesystem;

namespace {

std::string SystemText(int error) { return std::strerror(error); }

// A rename reaches the disk only once its directory entry does; without this
// a power cut right after the rename may bring back the old entry.
void SyncDirectory(fs::path const& file)
{
    fs::path const directory = file.has_parent_path() ? file.parent_path() : fs::path(".");
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void FileRename(fs::path const& source, fs::path const& target)
{
    try {
        if (!fs::exists(fs::status(source)))
            throw file_notfound_error("Source file does not exist:" + source.string());

        // rename(2) replaces the target atomically; removing it first would
        // leave a window in which neither file exists under the target name.
        errno = 0;
        fs::rename(source, target);
        int const renameError = errno;

        if (!fs::exists(fs::status(source)) && fs::exists(fs::status(target))) {
            SyncDirectory(target);
            return;
        }
        throw file_rename_error("Could not rename file:" + source.string() + " as " + target.string() +
                                " - " + SystemText(renameError));
    } catch (fs::filesystem_error const& error) {
        int const current = errno;
        throw file_filesystem_error(std::string("filesystem error: ") + error.what() + " - " +
                                    SystemText(current));
    }
}

void FileVerify(fs::path const& path, std::string const& expected)
{
    std::ifstream in(path.string(), std::ios::binary);
    if (!in)
        throw file_open_error("Could not open file: " + path.string() + " - " + SystemText(errno));
    std::string const actual{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (actual != expected)
        throw file_verify_error("Could not verify file contents: " + path.string());
}

} // namespace Halvoran::PlatformConfiguration::Detail
