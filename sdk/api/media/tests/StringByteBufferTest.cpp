/*
 * Checks that StringByteBuffer keeps its own copy of the text and exposes it as a non-owning
 * ByteBuffer view, which refuses Resize with std::runtime_error; copying the wrapper puts the
 * bytes in new storage.
 */
#include "halvoran/application/core/StringByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace Halvoran::Application::Core {
namespace {

TEST(StringByteBufferTest, BorrowsItsOwnCopy)
{
    std::string text = "hello";
    StringByteBuffer buffer(text);
    // Changing the source string afterwards does not reach the buffer.
    text[0] = 'J';
    auto const& bytes = buffer.ToByteBuffer();
    EXPECT_FALSE(bytes.IsOwner());
    ASSERT_EQ(bytes.BufferLength(), 5u);
    EXPECT_EQ(std::memcmp(bytes.BufPtr(), "hello", 5), 0);
    EXPECT_THROW(const_cast<ByteBuffer&>(bytes).Resize(2), std::runtime_error);

    StringByteBuffer copy(buffer);
    EXPECT_NE(copy.ToByteBuffer().BufPtr(), bytes.BufPtr());
    EXPECT_EQ(std::memcmp(copy.ToByteBuffer().BufPtr(), "hello", 5), 0);
    EXPECT_EQ(StringByteBuffer("").ToByteBuffer().BufferLength(), 0u);
}

} // namespace
} // namespace Halvoran::Application::Core
