// How a storage stream opens its file (CreateMode), which access it asks for
// (AccessMode, a set of two bits) and where a seek counts from (SeekOrigin).
#pragma once

#include <cstdint>

namespace Halvoran::Application::Core::IO {

// With write access: Append needs an existing file and writes at its end;
// CreateNew fails on an existing file; CreateAlways creates a missing file
// and keeps an existing one untruncated; OpenExisting needs the file;
// OpenOrCreate creates a missing file; TruncateExisting empties an existing
// file. Without write access only OpenExisting and OpenOrCreate (on an
// existing file) are allowed.
enum class CreateMode : std::int32_t {
    Append = 0,
    CreateNew = 1,
    CreateAlways = 2,
    OpenExisting = 3,
    OpenOrCreate = 4,
    TruncateExisting = 5,
};

// Bit 0 read, bit 1 write. Without the write bit a stream is read-only
// whatever the read bit says.
enum class AccessMode : std::int32_t {
    Read = 1,
    Write = 2,
    ReadWrite = 3,
};

inline bool HasRead(AccessMode mode) { return (static_cast<std::int32_t>(mode) & 1) != 0; }
inline bool HasWrite(AccessMode mode) { return (static_cast<std::int32_t>(mode) & 2) != 0; }

enum class SeekOrigin : std::int32_t {
    Begin = 0,
    Current = 1,
    End = 2,
};

} // namespace Halvoran::Application::Core::IO
