/*
 * Replaces a file's contents without ever exposing a half-written file. ReplaceFile writes a fresh
 * temporary file in the target's directory, flushes it to disk, reads it back to check it, renames
 * it over the target, and then flushes the directory entry. Failures are raised as the platform
 * configuration exception types, and the temporary file is removed when any step fails.
 * FileDescriptor closes its descriptor at scope exit unless the descriptor was released.
 */
#include <halvoran/platformconfiguration/FileReplace.h>

#include <halvoran/platformconfiguration/Exception.h>

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Halvoran::PlatformConfiguration::Detail {
namespace fs = boost::filesystem;

namespace {

std::string SystemText(int error) { return std::strerror(error); }

// Owns one POSIX descriptor, with -1 meaning none. Release hands the descriptor back so the
// destructor no longer closes it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Loops because write may accept fewer bytes than asked. It retries on EINTR and returns false on
// any other error, leaving errno set for the caller's message.
bool WriteAll(int fd, std::string const& content)
{
    char const* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t const written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Creates a fresh temporary file beside `target`, owner-only at first so that
// key files are never readable by others, not even for a moment; then it
// takes the target's own permissions, or `newFileMode` for a new target.
int CreateTemporary(fs::path const& target, fs::path& temporary, mode_t newFileMode)
{
    struct stat targetStat {};
    // Only a regular file lends its mode; a missing target, or a directory or device under that
    // name, gets newFileMode instead.
    bool const hasTarget = ::stat(target.c_str(), &targetStat) == 0 && S_ISREG(targetStat.st_mode);
    for (int attempt = 0;; ++attempt) {
        // A random name in the target's own directory, so the later rename stays within one
        // filesystem.
        temporary = target.parent_path() / fs::unique_path("%%%%-%%%%-%%%%-%%%%");
        // O_EXCL fails instead of reusing an existing name. A taken name is retried with a new
        // random one, up to nine attempts in all, and any other error throws at once.
        int const fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::fchmod(fd, hasTarget ? targetStat.st_mode & 07777 : newFileMode);
            return fd;
        }
        if (errno != EEXIST || attempt == 8)
            throw file_create_error("Could not create file: " + temporary.string() + " - " + SystemText(errno));
    }
}

} // namespace

// Flushes the directory so that the rename itself survives a crash. A directory that cannot be
// opened is skipped without error.
void SyncDirectory(fs::path const& file)
{
    // A bare file name lives in the current directory.
    fs::path const directory = file.has_parent_path() ? file.parent_path() : fs::path(".");
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void FileRename(fs::path const& source, fs::path const& target)
{
    try {
        if (!fs::exists(fs::status(source)))
            throw file_notfound_error("Source file does not exist:" + source.string());

        // rename(2) replaces the target atomically; removing it first would
        // leave a window in which neither file exists under the target name.
        errno = 0;
        fs::rename(source, target);
        // errno is saved at once, because the status calls that follow may change it.
        int const renameError = errno;

        // Success is judged by the outcome: the source is gone and the target is present.
        if (!fs::exists(fs::status(source)) && fs::exists(fs::status(target))) {
            SyncDirectory(target);
            return;
        }
        throw file_rename_error("Could not rename file:" + source.string() + " as " + target.string() +
                                " - " + SystemText(renameError));
    } catch (fs::filesystem_error const& error) {
        // boost errors from the status checks or the rename end up here and are rethrown as
        // file_filesystem_error.
        int const current = errno;
        throw file_filesystem_error(std::string("filesystem error: ") + error.what() + " - " +
                                    SystemText(current));
    }
}

// Reads the whole file in binary and throws file_verify_error unless it matches expected byte for
// byte.
void FileVerify(fs::path const& path, std::string const& expected)
{
    std::ifstream in(path.string(), std::ios::binary);
    if (!in)
        throw file_open_error("Could not open file: " + path.string() + " - " + SystemText(errno));
    std::string const actual{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (actual != expected)
        throw file_verify_error("Could not verify file contents: " + path.string());
}

void ReplaceFile(fs::path const& target, std::string const& content, mode_t newFileMode)
{
    fs::path temporary;
    FileDescriptor file(CreateTemporary(target, temporary, newFileMode));
    try {
        // The close result is checked as well, because a filesystem may report write errors only
        // at close. Release comes first so the destructor cannot close the same descriptor a
        // second time.
        if (!WriteAll(file.Get(), content) || ::fsync(file.Get()) != 0 || ::close(file.Release()) != 0)
            throw file_create_error("Could not create file: " + temporary.string() + " - " + SystemText(errno));
        // The check reads the file back from disk before the rename, so a bad copy never takes the
        // target's name.
        FileVerify(temporary, content);
        FileRename(temporary, target);
    } catch (...) {
        // Nothing that failed half-way should litter the target's directory.
        boost::system::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

} // namespace Halvoran::PlatformConfiguration::Detail
