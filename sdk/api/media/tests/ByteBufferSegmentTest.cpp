/*
 * Tests ByteBufferSegment as an offset-and-length window into a shared parent ByteBuffer. Its
 * pointer is the parent's pointer plus the offset, and it reports the parent's ownership. It
 * refuses Resize and keeps its old address until Reset after the parent reallocates. Windows that
 * leave the parent, or a null parent, are refused.
 */
#include "halvoran/application/core/ByteBufferSegment.h"

#include "halvoran/application/core/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace Halvoran::Application::Core {
namespace {

// Writes each byte's own index, so a byte's value shows its offset in the buffer.
void Fill(IByteBuffer& buffer)
{
    for (std::size_t i = 0; i < buffer.BufferLength(); ++i) {
        buffer.BufPtr()[i] = static_cast<unsigned char>(i);
    }
}

TEST(ByteBufferSegmentTest, WindowOnTheParent)
{
    auto parent = std::make_shared<ByteBuffer>(std::size_t{16}, false);
    Fill(*parent);
    ByteBufferSegment segment(parent, 4, 8);
    EXPECT_EQ(segment.BufPtr(), parent->BufPtr() + 4);
    EXPECT_EQ(segment.BufferLength(), 8u);
    // Byte 0 of the window is parent byte 4, which Fill set to 4.
    EXPECT_EQ(segment.BufPtr()[0], 4);
    // Ownership follows the parent: this owned parent gives true, and the borrowed parent below
    // gives false.
    EXPECT_TRUE(segment.IsOwner());
    try {
        segment.Resize(4);
        ADD_FAILURE() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Unsupported");
    }

    unsigned char borrowed[4] = {};
    ByteBufferSegment ofBorrowed(std::make_shared<ByteBuffer>(borrowed, 4, false, false), 0, 4);
    EXPECT_FALSE(ofBorrowed.IsOwner());
}

TEST(ByteBufferSegmentTest, ShowsTheOldAddressUntilReset)
{
    auto parent = std::make_shared<ByteBuffer>(std::size_t{16}, false);
    ByteBufferSegment segment(parent, 2, 4);
    auto* before = segment.BufPtr();
    parent->Resize(4096); // new[] always moves the block
    EXPECT_EQ(segment.BufPtr(), before);
    segment.Reset();
    EXPECT_EQ(segment.BufPtr(), parent->BufPtr() + 2);
}

TEST(ByteBufferSegmentTest, WindowOutsideTheParentIsRefused)
{
    auto parent = std::make_shared<ByteBuffer>(std::size_t{16}, false);
    // A window fits when offset plus length is at most 16: {16, 0} is an empty window at the very
    // end and is allowed, while {17, 0} starts past it. {1, SIZE_MAX} and {SIZE_MAX, 2} make the
    // sum wrap around in size_t and must still be refused.
    struct Case {
        std::size_t offset;
        std::size_t length;
        bool fits;
    } const cases[] = {
        {0, 16, true}, {16, 0, true}, {8, 8, true}, {8, 9, false}, {17, 0, false}, {1, SIZE_MAX, false},
        {SIZE_MAX, 2, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
        if (c.fits) {
            EXPECT_NO_THROW(ByteBufferSegment(parent, c.offset, c.length));
        } else {
            EXPECT_THROW(ByteBufferSegment(parent, c.offset, c.length), std::out_of_range);
        }
    }
    ByteBufferSegment segment(parent, 8, 8);
    // After the parent shrinks to 10, the window 8+8 ends past it, so Reset rechecks the bounds
    // and throws instead of viewing freed bytes.
    parent->Resize(10);
    EXPECT_THROW(segment.Reset(), std::out_of_range);
    EXPECT_THROW(ByteBufferSegment(nullptr, 0, 0), std::invalid_argument);
}

} // namespace
} // namespace Halvoran::Application::Core
