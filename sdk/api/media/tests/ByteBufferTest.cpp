/*
 * Tests how ByteBuffer gets its memory: none by default, owned blocks from malloc, new[] or
 * aligned allocation, blocks taken over from the caller, and borrowed memory that it only views.
 * It then checks which constructions are refused and with which exception, that Resize keeps the
 * bytes both sizes hold, and that copies share the owned block.
 */
#include "halvoran/application/core/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// Huge requests must fail as std::bad_alloc here, as they do without the sanitizer.
extern "C" char const* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace Halvoran::Application::Core {
namespace {

// Writes each byte's index and touches every byte, so a length longer than the real block shows up
// under ASan.
void Fill(IByteBuffer& buffer)
{
    for (std::size_t i = 0; i < buffer.BufferLength(); ++i) {
        buffer.BufPtr()[i] = static_cast<unsigned char>(i);
    }
}

TEST(ByteBufferTest, DefaultHasNoMemory)
{
    ByteBuffer buffer;
    EXPECT_EQ(buffer.BufPtr(), nullptr);
    EXPECT_EQ(buffer.BufferLength(), 0u);
    EXPECT_FALSE(buffer.IsOwner());
    EXPECT_EQ(buffer.Buffer().data, nullptr);
    buffer.Resize(10); // nothing to resize: no effect, no throw
    EXPECT_EQ(buffer.BufferLength(), 0u);
}

TEST(ByteBufferTest, OwnedBlocksOfEachKind)
{
    // Aligned buffers round the length up to a multiple of the alignment: 100 becomes 112 with 16,
    // and 128 with 64 stays 128. A null pointer passed with ownership still yields 40 owned,
    // writable bytes.
    struct Case {
        char const* name;
        ByteBuffer buffer;
        std::size_t length;
    } cases[] = {
        {"malloc", ByteBuffer(std::size_t{100}, true), 100},
        {"new[]", ByteBuffer(std::size_t{100}, false), 100},
        {"aligned 16", ByteBuffer(std::size_t{100}, 16), 112},
        {"aligned 64, exact", ByteBuffer(std::size_t{128}, 64), 128},
        {"taken, allocated here", ByteBuffer(nullptr, std::size_t{40}, true, true), 40},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.buffer.IsOwner());
        EXPECT_EQ(c.buffer.BufferLength(), c.length);
        ASSERT_NE(c.buffer.BufPtr(), nullptr);
        EXPECT_EQ(c.buffer.Buffer().data, c.buffer.BufPtr());
        EXPECT_EQ(c.buffer.Buffer().length, c.length);
        Fill(c.buffer); // the whole length is writable (checked under ASan)
    }
    ByteBuffer aligned(std::size_t{100}, 64);
    // Alignment is checked on the address itself: it must be divisible by 64.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned.BufPtr()) % 64, 0u);
}

TEST(ByteBufferTest, AlignmentBelowEightIsRefused)
{
    // Alignments 0 to 7 are refused with a runtime_error and this exact message, before any
    // allocation.
    for (int align : {0, 1, 4, 7}) {
        SCOPED_TRACE(align);
        try {
            ByteBuffer buffer(std::size_t{100}, align);
            ADD_FAILURE() << "no exception";
        } catch (std::runtime_error const& e) {
            EXPECT_STREQ(e.what(), "Invalid align size");
        }
    }
    // Not a power of two, and a negative one seen as unsigned: posix_memalign refuses.
    EXPECT_THROW(ByteBuffer(std::size_t{100}, 24), std::bad_alloc);
    EXPECT_THROW(ByteBuffer(std::size_t{100}, -8), std::bad_alloc);
}

TEST(ByteBufferTest, HugeSizesFailCleanly)
{
    // Rounding SIZE_MAX - 3 up to a multiple of 16 cannot fit in size_t. The test expects
    // std::bad_alloc rather than a smaller block.
    EXPECT_THROW(ByteBuffer(SIZE_MAX - 3, 16), std::bad_alloc);
    EXPECT_THROW(ByteBuffer(SIZE_MAX / 2, true), std::bad_alloc);
}

TEST(ByteBufferTest, BorrowedMemoryIsViewedNotOwned)
{
    unsigned char data[20] = {};
    // Arguments are block, offset, length and two false flags, so the view starts 4 bytes into
    // data, spans 10 bytes and owns nothing.
    ByteBuffer buffer(data, 4, 10, false, false);
    EXPECT_FALSE(buffer.IsOwner());
    EXPECT_EQ(buffer.BufPtr(), data + 4);
    EXPECT_EQ(buffer.BufferLength(), 10u);
    EXPECT_EQ(buffer.Buffer().data, data + 4);
    try {
        buffer.Resize(5);
        ADD_FAILURE() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Resize not allowed");
    }
    // A null block without ownership throws invalid_argument, while a null block with an offset
    // and ownership below throws out_of_range.
    EXPECT_THROW(ByteBuffer(nullptr, 4, false, false), std::invalid_argument);
}

TEST(ByteBufferTest, TakenMemoryIsFreedByItsKind)
{
    // Leak checkers see a wrong release; here the kinds must simply not crash.
    auto* fromMalloc = static_cast<unsigned char*>(std::malloc(16));
    // An owned malloc block viewed from offset 2 leaves 14 bytes, and the buffer releases the
    // block it was given.
    ByteBuffer a(fromMalloc, 2, 14, true, true);
    EXPECT_EQ(a.BufPtr(), fromMalloc + 2);
    EXPECT_EQ(a.BufferLength(), 14u);
    // The false flag marks a new[] block, so it is released with the matching form.
    ByteBuffer b(new unsigned char[8], 8, false, true);
    EXPECT_TRUE(b.IsOwner());
    EXPECT_THROW(ByteBuffer(nullptr, 4, 10, false, true), std::out_of_range);
}

TEST(ByteBufferTest, ResizeKeepsTheBytesBothSizesHold)
{
    // For the aligned case, lengths are rounded to multiples of 16: 50 becomes 64 and 300 becomes
    // 304. The other kinds keep the exact size.
    struct Case {
        char const* name;
        ByteBuffer buffer;
        std::size_t shrunk;
        std::size_t grown;
    } cases[] = {
        {"new[]", ByteBuffer(std::size_t{100}, false), 50, 300},
        {"malloc", ByteBuffer(std::size_t{100}, true), 50, 300},
        {"aligned 16", ByteBuffer(std::size_t{100}, 16), 64, 304},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.buffer);
        c.buffer.Resize(50);
        EXPECT_EQ(c.buffer.BufferLength(), c.shrunk);
        EXPECT_EQ(c.buffer.Buffer().length, c.shrunk);
        EXPECT_EQ(c.buffer.Buffer().data, c.buffer.BufPtr());
        // The first 50 bytes must survive the shrink, and again the growth. The final Fill checks
        // that the whole grown length is writable.
        for (std::size_t i = 0; i < 50; ++i) {
            ASSERT_EQ(c.buffer.BufPtr()[i], i);
        }
        c.buffer.Resize(300);
        EXPECT_EQ(c.buffer.BufferLength(), c.grown);
        for (std::size_t i = 0; i < 50; ++i) {
            ASSERT_EQ(c.buffer.BufPtr()[i], i);
        }
        Fill(c.buffer);
    }
}

TEST(ByteBufferTest, ResizeOfAnOffsetViewKeepsTheOffset)
{
    auto* block = new unsigned char[12];
    for (int i = 0; i < 12; ++i) {
        block[i] = static_cast<unsigned char>(i);
    }
    // Views bytes 4 to 11 of the 12-byte block. After Resize(20), byte i still holds i + 4, so
    // byte 0 is 4 and byte 7 is 11.
    ByteBuffer buffer(block, 4, 8, false, true);
    buffer.Resize(20);
    EXPECT_EQ(buffer.BufferLength(), 20u);
    EXPECT_EQ(buffer.BufPtr()[0], 4);
    EXPECT_EQ(buffer.BufPtr()[7], 11);
    Fill(buffer); // all 20 bytes after the offset exist
}

TEST(ByteBufferTest, CopiesShareOwnedMemory)
{
    ByteBuffer original(std::size_t{8}, false);
    // A copy shares the owned block: same address, and a write through the original is seen
    // through the copy.
    ByteBuffer copy(original);
    original.BufPtr()[3] = 0x5A;
    EXPECT_EQ(copy.BufPtr(), original.BufPtr());
    EXPECT_EQ(copy.BufPtr()[3], 0x5A);

    ByteBuffer assigned;
    assigned = copy;
    EXPECT_EQ(assigned.BufPtr(), original.BufPtr());
    EXPECT_TRUE(assigned.IsOwner());

    ByteBuffer other(std::size_t{2}, true);
    // swap exchanges the whole state, so the lengths 8 and 2 trade places.
    swap(other, assigned);
    EXPECT_EQ(other.BufferLength(), 8u);
    EXPECT_EQ(assigned.BufferLength(), 2u);
}

} // namespace
} // namespace Halvoran::Application::Core
