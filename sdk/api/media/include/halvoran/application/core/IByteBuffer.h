// The media model's view of a run of bytes, held as std::shared_ptr<IByteBuffer>.
//
// Each implementation keeps a view record (data pointer and length) over
// memory that it owns, borrows, shares with a parent buffer or keeps in a
// byte vector. Buffers are not synchronised: holders of shared memory
// coordinate their writes.
#pragma once

#include <cstddef>

namespace Halvoran::Application::Core {

// What Buffer() returns: the data pointer and length as last brought up to
// date by the buffer (at construction, by Resize where it says so, by Reset).
struct BufferView {
    unsigned char* data = nullptr;
    std::size_t length = 0;
};

class IByteBuffer {
public:
    virtual BufferView& Buffer() = 0;
    virtual unsigned char const* BufPtr() const = 0;
    virtual unsigned char* BufPtr() = 0;
    virtual std::size_t BufferLength() const = 0;
    // Brings the view record up to date with the memory.
    virtual void Reset() = 0;
    // Changes the number of bytes where the buffer allows it, else throws.
    virtual void Resize(std::size_t size) = 0;
    virtual ~IByteBuffer() = default;
    virtual bool IsOwner() const = 0;
};

} // namespace Halvoran::Application::Core
