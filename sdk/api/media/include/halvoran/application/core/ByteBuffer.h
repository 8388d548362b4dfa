// A byte buffer over memory it owns (malloc, new[] or posix_memalign) or
// borrows from its caller.
//
// Copies share owned memory without copying bytes; the last owner frees it
// the way it was allocated. Not synchronised.
#pragma once

#include "halvoran/application/core/IByteBuffer.h"

#include <cstddef>
#include <memory>

namespace Halvoran::Application::Core {

class ByteBuffer : public IByteBuffer {
public:
    enum class AllocationKind { Malloc = 0, NewArray = 1, PosixMemalign = 2 };

    // No memory, empty view.
    ByteBuffer();
    // Owns `size` uninitialised bytes from malloc (`useMalloc`) or new[].
    ByteBuffer(std::size_t size, bool useMalloc);
    // Owns `size` bytes raised to a multiple of `align` (at least 8) from
    // posix_memalign; the raised size is the buffer's length.
    ByteBuffer(std::size_t size, int align);
    // With `own` false the view borrows `length` bytes at data + offset; the
    // caller keeps them alive. With `own` true the buffer takes `data` (which
    // must hold offset + length bytes) and frees it with free (`useMalloc`)
    // or delete[]; a null `data` makes it allocate `length` bytes itself,
    // which leaves no room for an offset.
    ByteBuffer(unsigned char* data, std::size_t offset, std::size_t length, bool useMalloc, bool own);
    ByteBuffer(unsigned char* data, std::size_t length, bool useMalloc, bool own);

    ByteBuffer(ByteBuffer const& other);
    ByteBuffer& operator=(ByteBuffer other) noexcept;
    ~ByteBuffer() override;
    void swap(ByteBuffer& other) noexcept;

    BufferView& Buffer() override;
    unsigned char const* BufPtr() const override;
    unsigned char* BufPtr() override;
    std::size_t BufferLength() const override;
    void Reset() override;
    // Reallocates owned memory to offset + size bytes (raised to the
    // alignment for aligned memory), keeping the bytes both sizes hold.
    // Borrowed memory throws "Resize not allowed"; no memory does nothing.
    void Resize(std::size_t size) override;
    bool IsOwner() const override;

private:
    struct InternalBufInfo;
    // Wraps a fresh block, releasing it when the record cannot be made.
    static std::shared_ptr<InternalBufInfo> MakeOwned(unsigned char* data, std::size_t size,
                                                      std::size_t alignment, AllocationKind kind);

    std::shared_ptr<InternalBufInfo> m_owned;
    unsigned char* m_external = nullptr;
    std::size_t m_offset = 0;
    std::size_t m_length = 0;
    BufferView m_view;
};

inline void swap(ByteBuffer& a, ByteBuffer& b) noexcept { a.swap(b); }

} // namespace Halvoran::Application::Core
