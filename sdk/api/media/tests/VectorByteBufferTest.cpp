/*
 * Checks that a VectorByteBuffer's raw pointer and length follow its vector at once, while the
 * view from Buffer() changes only when Reset() is called, and that building it from a moved vector
 * keeps the vector's storage.
 */
#include "halvoran/application/core/VectorByteBuffer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace Halvoran::Application::Core {
namespace {

TEST(VectorByteBufferTest, ViewFollowsResetOnly)
{
    VectorByteBuffer buffer(std::size_t{0});
    EXPECT_EQ(buffer.BufPtr(), nullptr);
    EXPECT_EQ(buffer.Buffer().data, nullptr);
    buffer.Resize(8);
    EXPECT_EQ(buffer.BufferLength(), 8u);
    EXPECT_NE(buffer.BufPtr(), nullptr);
    EXPECT_EQ(buffer.BufPtr()[7], 0);
    // Resize zero-fills the new bytes, but the view stays null with length 0 until Reset.
    EXPECT_EQ(buffer.Buffer().data, nullptr);
    EXPECT_EQ(buffer.Buffer().length, 0u);
    buffer.Reset();
    EXPECT_EQ(buffer.Buffer().data, buffer.BufPtr());
    EXPECT_EQ(buffer.Buffer().length, 8u);
    EXPECT_TRUE(buffer.IsOwner());
}

TEST(VectorByteBufferTest, TakesTheVectorWithoutCopying)
{
    std::vector<unsigned char> bytes{1, 2, 3};
    auto const* data = bytes.data();
    VectorByteBuffer buffer(std::move(bytes));
    EXPECT_EQ(buffer.BufPtr(), data);
    EXPECT_EQ(buffer.BufferLength(), 3u);
    // Growing the vector through VectorBuf is likewise seen by Buffer() only after Reset, which
    // then reports 4.
    buffer.VectorBuf()->push_back(4);
    buffer.Reset();
    EXPECT_EQ(buffer.Buffer().length, 4u);
    EXPECT_EQ(VectorByteBuffer(std::size_t{5}).BufPtr()[4], 0);
}

} // namespace
} // namespace Halvoran::Application::Core
