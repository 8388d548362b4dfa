/*
 * Maps C streams and C++ iostreams to their file descriptors and asks the terminal behind a
 * descriptor for its window size. Stream lookup handles the GNU library's stdio-synchronised
 * buffers and std::filebuf; anything else reports -1 with errno set to EBADF.
 */
#include "qor/system/Terminal.h"

#include <ext/stdio_sync_filebuf.h>

#include <cerrno>
#include <fstream>

#include <sys/ioctl.h>
#include <unistd.h>

namespace qor::system {

namespace {

// std::filebuf keeps its C stream in a protected member; naming it through a
// derived class is the standard way in.
struct FileBufferAccess : std::filebuf {
    // Forms a pointer to the protected member through the derived class and applies it to a plain
    // std::filebuf.
    static FILE* File(std::filebuf& buffer) { return (buffer.*(&FileBufferAccess::_M_file)).file(); }
};

bool QuerySize(int fd, winsize& size)
{
    return ::ioctl(fd, TIOCGWINSZ, &size) == 0;
}

} // namespace

int FileDescriptor(FILE* file)
{
    if (!file) {
        errno = EBADF;
        return -1;
    }
    return ::fileno(file);
}

int FileDescriptor(std::basic_ios<char> const& stream)
{
    std::streambuf* buffer = stream.rdbuf();
    // The standard streams such as std::cout use this buffer type while they are synced with
    // stdio.
    if (auto* sync = dynamic_cast<__gnu_cxx::stdio_sync_filebuf<char>*>(buffer))
        return FileDescriptor(sync->file());
    if (auto* file = dynamic_cast<std::filebuf*>(buffer))
        return FileDescriptor(FileBufferAccess::File(*file));
    errno = EBADF;
    return -1;
}

bool IsTerminal(int fd)
{
    return ::isatty(fd) != 0;
}

unsigned long GetTerminalWidth(int fd, unsigned long fallback)
{
    winsize size{};
    // A failed query, e.g. on a pipe or a closed descriptor, yields the fallback.
    return QuerySize(fd, size) ? size.ws_col : fallback;
}

unsigned long GetTerminalHeight(int fd, unsigned long fallback)
{
    winsize size{};
    return QuerySize(fd, size) ? size.ws_row : fallback;
}

} // namespace qor::system
