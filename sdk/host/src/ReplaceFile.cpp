/*
 * Replaces a file's content as a single step. The text is written to a randomly named file in the
 * target's folder, with writes retried on EINTR. The file is given the target's permission bits,
 * then read back and compared, then renamed over the target. On any failure the temporary file is
 * removed and the exception passes on.
 */
#include "ReplaceFile.h"

#include <halvoran/platformconfiguration/Exception.h>
#include <halvoran/platformconfiguration/FileReplace.h>

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Halvoran::PlatformConfiguration::Detail {

namespace fs = boost::filesystem;

namespace {

// Writes all of `content`; false with errno set on failure.
bool WriteAll(int fd, std::string const& content)
{
    char const* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t const written = ::write(fd, data, left);
        if (written < 0) {
            // A signal interrupting write is not an error: the same chunk is tried again. A
            // partial write advances the pointer and loops for the rest.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

void ReplaceFile(fs::path const& target, std::string const& content)
{
    // Placed in the target's own folder so the final rename stays on one file system; each %
    // becomes a random hex digit.
    auto const temporary = target.parent_path() / fs::unique_path("%%%%-%%%%-%%%%-%%%%");
    mode_t mode = 0644;
    struct stat status {};
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    if (::stat(target.c_str(), &status) == 0)
        mode = status.st_mode & 07777;

    // Created 0600 so no other user can open it before fchmod applies the final mode.
    int const fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw file_create_error("Could not create file: " + temporary.string() + " - " + std::strerror(errno));
    // A short write is caught by the read-back below.
    bool const written = WriteAll(fd, content);
    ::fchmod(fd, mode);
    ::close(fd);
    try {
        if (!written)
            throw file_create_error("Could not create file: " + temporary.string() + " - " + std::strerror(errno));
        FileVerify(temporary, content);
        FileRename(temporary, target);
    } catch (...) {
        boost::system::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
}

} // namespace Halvoran::PlatformConfiguration::Detail
