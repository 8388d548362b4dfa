/*
 * Tests finding the file descriptor behind C and C++ streams, and reading a terminal's size. A
 * pseudo-terminal stands in for a real terminal, and a plain file tests the fallback.
 */
#include "qor/system/Terminal.h"

#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <sstream>

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using namespace qor::system;

class TerminalTest : public testing_support::TempDirTest {};

TEST_F(TerminalTest, DescriptorsBehindStreams)
{
    EXPECT_EQ(FileDescriptor(stdout), 1);
    EXPECT_EQ(FileDescriptor(std::cout), 1);
    EXPECT_EQ(FileDescriptor(std::cerr), 2);
    EXPECT_EQ(FileDescriptor(std::cin), 0);

    std::ofstream file("out.txt");
    // An ofstream is backed by a descriptor; matching inode numbers show it belongs to out.txt.
    int const fd = FileDescriptor(file);
    EXPECT_GT(fd, 2);
    struct stat byDescriptor {};
    struct stat byName {};
    ASSERT_EQ(::fstat(fd, &byDescriptor), 0);
    ASSERT_EQ(::stat("out.txt", &byName), 0);
    EXPECT_EQ(byDescriptor.st_ino, byName.st_ino);

    FILE* c = std::fopen("c.txt", "w");
    ASSERT_NE(c, nullptr);
    {
        // The libstdc++ stdio_filebuf wraps an existing FILE*, so the descriptor found must be
        // that FILE's. The inner scope ends the stream and its buffer before the FILE is closed.
        __gnu_cxx::stdio_filebuf<char> buffer(c, std::ios::out);
        std::ostream stream(&buffer);
        EXPECT_EQ(FileDescriptor(stream), ::fileno(c));
    }
    std::fclose(c);
}

TEST_F(TerminalTest, NoFileBehindIsBadDescriptor)
{
    // Streams with no file behind them, a string stream or a null buffer, give -1 and set errno to
    // EBADF, as does a null FILE.
    std::ostringstream text;
    errno = 0;
    EXPECT_EQ(FileDescriptor(text), -1);
    EXPECT_EQ(errno, EBADF);

    std::ostream none(nullptr);
    errno = 0;
    EXPECT_EQ(FileDescriptor(none), -1);
    EXPECT_EQ(errno, EBADF);

    errno = 0;
    EXPECT_EQ(FileDescriptor(static_cast<FILE*>(nullptr)), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST_F(TerminalTest, SizeOfARealTerminal)
{
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = 123;
    size.ws_row = 45;
    // openpty gives the slave a window of 123 columns by 45 rows, which the getters must report
    // instead of the fallbacks.
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
    EXPECT_TRUE(IsTerminal(slave));
    EXPECT_EQ(GetTerminalWidth(slave, 80), 123u);
    EXPECT_EQ(GetTerminalHeight(slave, 24), 45u);
    ::close(slave);
    ::close(master);
}

TEST_F(TerminalTest, NonTerminalsFallBack)
{
    int const fd = ::open("plain.txt", O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(IsTerminal(fd));
    EXPECT_EQ(GetTerminalWidth(fd, 80), 80u);
    EXPECT_EQ(GetTerminalHeight(fd, 24), 24u);
    ::close(fd);
    // An invalid descriptor is not a terminal and also yields the fallback.
    EXPECT_FALSE(IsTerminal(-1));
    EXPECT_EQ(GetTerminalWidth(-1, 7), 7u);
}

} // namespace
