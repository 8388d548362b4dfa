// File descriptors behind C and C++ streams, and terminal queries.
// The queries never fail: they fall back to the value given.
#pragma once

#include <qor/system/Export.h>

#include <cstdio>
#include <ios>

namespace qor::system {

// fileno(file); -1 with errno EBADF for a null pointer.
QOR_SYSTEM_API int FileDescriptor(FILE* file);
// The descriptor behind a file stream, a buffer made on a C stream or a
// standard console stream synchronised with C I/O; -1 with errno EBADF for
// any other buffer (a string stream) or none.
QOR_SYSTEM_API int FileDescriptor(std::basic_ios<char> const& stream);

QOR_SYSTEM_API bool IsTerminal(int fd);
QOR_SYSTEM_API unsigned long GetTerminalWidth(int fd, unsigned long fallback);
QOR_SYSTEM_API unsigned long GetTerminalHeight(int fd, unsigned long fallback);

} // namespace qor::system
