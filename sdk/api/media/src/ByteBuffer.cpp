/*
 * Holds a byte region that is either owned through a shared allocation record or borrowed from a
 * caller's pointer, seen from an offset for a length. The record remembers which allocator made
 * the block, so release and Resize use the matching call. Copies share the record and therefore
 * the block. Every constructor and Resize end with Reset(), which rebuilds the view record from
 * BufPtr() and the length.
 */
#include "halvoran/application/core/ByteBuffer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace Halvoran::Application::Core {

// The owned block: its address, its full size counted from the block start (offset included), the
// alignment used for aligned blocks, and the allocator that made it.
struct ByteBuffer::InternalBufInfo {
    unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t alignment = 0;
    AllocationKind kind = AllocationKind::Malloc;

    InternalBufInfo(unsigned char* d, std::size_t s, std::size_t a, AllocationKind k)
        : data(d), size(s), alignment(a), kind(k)
    {
    }
    InternalBufInfo(InternalBufInfo const&) = delete;
    InternalBufInfo& operator=(InternalBufInfo const&) = delete;
    ~InternalBufInfo() { Release(kind, data); }

    // delete[] pairs with NewArray; free serves both Malloc and posix_memalign blocks.
    static void Release(AllocationKind kind, unsigned char* data)
    {
        if (data == nullptr) {
            return;
        }
        if (kind == AllocationKind::NewArray) {
            delete[] data;
        } else {
            std::free(data);
        }
    }
};

namespace {

using Kind = ByteBuffer::AllocationKind;

// malloc may return null for zero bytes, which is kept as an empty block rather than treated as
// failure.
unsigned char* Allocate(std::size_t size, bool useMalloc)
{
    if (!useMalloc) {
        return new unsigned char[size];
    }
    auto* data = static_cast<unsigned char*>(std::malloc(size));
    if (data == nullptr && size != 0) {
        throw std::bad_alloc();
    }
    return data;
}

// Rounds up to a multiple of align. For example, 10 with align 8 leaves 2, so 6 is added to give
// 16. A sum past SIZE_MAX throws bad_alloc.
std::size_t RoundUp(std::size_t size, std::size_t align)
{
    auto const rest = size % align;
    if (rest == 0) {
        return size;
    }
    if (size > SIZE_MAX - (align - rest)) {
        throw std::bad_alloc();
    }
    return size + (align - rest);
}

unsigned char* AllocateAligned(std::size_t size, std::size_t align)
{
    // posix_memalign would refuse it too; checked here so no allocator
    // (sanitizers' included) ever sees a bad alignment.
    if (!std::has_single_bit(align)) {
        throw std::bad_alloc();
    }
    void* data = nullptr;
    if (posix_memalign(&data, align, size) != 0) {
        throw std::bad_alloc();
    }
    return static_cast<unsigned char*>(data);
}

} // namespace

// Ownership of data passes even when creating the record fails: the block is released before the
// exception goes on, so callers never free it.
std::shared_ptr<ByteBuffer::InternalBufInfo> ByteBuffer::MakeOwned(unsigned char* data, std::size_t size,
                                                                 std::size_t alignment, AllocationKind kind)
{
    try {
        return std::make_shared<InternalBufInfo>(data, size, alignment, kind);
    } catch (...) {
        InternalBufInfo::Release(kind, data);
        throw;
    }
}

ByteBuffer::ByteBuffer() = default;

ByteBuffer::ByteBuffer(std::size_t size, bool useMalloc)
{
    auto const kind = useMalloc ? Kind::Malloc : Kind::NewArray;
    m_owned = MakeOwned(Allocate(size, useMalloc), size, 0, kind);
    m_length = size;
    Reset();
}

ByteBuffer::ByteBuffer(std::size_t size, int align)
{
    // A negative alignment is a huge unsigned one, which posix_memalign refuses.
    auto const alignment = static_cast<std::size_t>(static_cast<unsigned int>(align));
    // The buffer length becomes the rounded size. For example, 10 bytes at alignment 16 gives a
    // length of 16.
    if (alignment < 8) {
        throw std::runtime_error("Invalid align size");
    }
    auto const rounded = RoundUp(size, alignment);
    m_owned = MakeOwned(AllocateAligned(rounded, alignment), rounded, alignment, Kind::PosixMemalign);
    m_length = rounded;
    Reset();
}

// A borrowed pointer is stored as it is, and its offset and length are checked against nothing.
// Only a null pointer with a non-empty view is refused.
ByteBuffer::ByteBuffer(unsigned char* data, std::size_t offset, std::size_t length, bool useMalloc, bool own)
{
    if (!own) {
        if (data == nullptr && (offset != 0 || length != 0)) {
            throw std::invalid_argument("ByteBuffer: null data with a non-empty view");
        }
        m_external = data;
    } else {
        // An owned block spans offset + length bytes, so that sum must fit. A caller's block is
        // later released by the allocator useMalloc names, so it must have come from that one.
        if (offset > SIZE_MAX - length) {
            throw std::out_of_range("ByteBuffer: offset and length exceed the address space");
        }
        auto const kind = useMalloc ? Kind::Malloc : Kind::NewArray;
        if (data == nullptr) {
            if (offset != 0) {
                throw std::out_of_range("ByteBuffer: offset outside the allocated block");
            }
            data = Allocate(length, useMalloc);
        }
        m_owned = MakeOwned(data, offset + length, 0, kind);
    }
    m_offset = offset;
    m_length = length;
    Reset();
}

ByteBuffer::ByteBuffer(unsigned char* data, std::size_t length, bool useMalloc, bool own)
    : ByteBuffer(data, 0, length, useMalloc, own)
{
}

ByteBuffer::ByteBuffer(ByteBuffer const& other) = default;

// Copy-and-swap: the argument is already a copy, so assignment cannot fail part way and
// self-assignment is harmless.
ByteBuffer& ByteBuffer::operator=(ByteBuffer other) noexcept
{
    swap(other);
    return *this;
}

ByteBuffer::~ByteBuffer() = default;

void ByteBuffer::swap(ByteBuffer& other) noexcept
{
    using std::swap;
    swap(m_owned, other.m_owned);
    swap(m_external, other.m_external);
    swap(m_offset, other.m_offset);
    swap(m_length, other.m_length);
    swap(m_view, other.m_view);
}

BufferView& ByteBuffer::Buffer() { return m_view; }

unsigned char const* ByteBuffer::BufPtr() const
{
    // An owned block takes precedence over a borrowed pointer. A null base gives null rather than
    // an offset from null.
    auto* base = m_owned ? m_owned->data : m_external;
    return base == nullptr ? nullptr : base + m_offset;
}

unsigned char* ByteBuffer::BufPtr()
{
    auto* base = m_owned ? m_owned->data : m_external;
    return base == nullptr ? nullptr : base + m_offset;
}

std::size_t ByteBuffer::BufferLength() const { return m_length; }

void ByteBuffer::Reset() { m_view = BufferView{BufPtr(), m_length}; }

void ByteBuffer::Resize(std::size_t size)
{
    // A borrowed buffer cannot change size; one with no storage at all ignores the request.
    if (!m_owned) {
        if (m_external != nullptr) {
            throw std::runtime_error("Resize not allowed");
        }
        return;
    }
    // The block keeps the bytes before the view, so it becomes offset + size bytes, rounded up for
    // aligned blocks. For example, offset 4, size 10 and alignment 8 give 14, then 16, and a view
    // length of 12.
    if (m_offset > SIZE_MAX - size) {
        throw std::bad_alloc();
    }
    auto& info = *m_owned;
    auto blockSize = m_offset + size;
    if (info.kind == Kind::PosixMemalign) {
        blockSize = RoundUp(blockSize, info.alignment);
    }
    // A block already of that size is left alone, along with the view length, which can then
    // differ from size.
    if (blockSize == info.size) {
        return;
    }
    switch (info.kind) {
    case Kind::NewArray: {
        auto* data = new unsigned char[blockSize];
        if (info.data != nullptr) {
            std::memcpy(data, info.data, std::min(blockSize, info.size));
        }
        delete[] info.data;
        info.data = data;
        break;
    }
    case Kind::Malloc: {
        if (blockSize == 0) {
            // realloc to 0 bytes may free and return null, or not; be explicit.
            std::free(info.data);
            info.data = nullptr;
            break;
        }
        auto* data = static_cast<unsigned char*>(std::realloc(info.data, blockSize));
        // On failure realloc leaves the old block in place, so info still owns it.
        if (data == nullptr) {
            throw std::bad_alloc();
        }
        info.data = data;
        break;
    }
    case Kind::PosixMemalign: {
        // An aligned block is never grown in place: a new one is made and filled, then the old one
        // is freed.
        auto* data = AllocateAligned(blockSize, info.alignment);
        if (info.data != nullptr) {
            std::memcpy(data, info.data, std::min(blockSize, info.size));
        }
        std::free(info.data);
        info.data = data;
        break;
    }
    }
    // Copies sharing info now read the new block through BufPtr(), but their own length and view
    // record are not updated here.
    info.size = blockSize;
    m_length = blockSize - m_offset;
    Reset();
}

bool ByteBuffer::IsOwner() const { return static_cast<bool>(m_owned); }

} // namespace Halvoran::Application::Core
