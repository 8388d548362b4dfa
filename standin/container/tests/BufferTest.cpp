/*
 * Checks each of Buffer's ways to be built: empty and sized buffers, moved string and vector
 * storage kept at its original address, and FromFile reading binary content and throwing for a
 * missing file.
 */
#include "qor/container/Buffer.h"

#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <system_error>

namespace {

using qor::container::Buffer;

TEST(Buffer, EmptyAndSized)
{
    Buffer empty;
    EXPECT_EQ(empty.GetSize(), 0u);
    EXPECT_TRUE(empty.ToStringView().empty());

    Buffer sized(1024);
    ASSERT_EQ(sized.GetSize(), 1024u);
    sized.GetWritableData()[1023] = 'x';
    EXPECT_EQ(sized.ToStringView()[1023], 'x');
    // The sized constructor zero-fills, so byte 0 reads 0 while byte 1023 holds the written 'x'.
    EXPECT_EQ(sized.GetData()[0], 0);
}

TEST(Buffer, TakesOverMovedStorageWithoutCopy)
{
    // Long enough to live on the heap, so a move keeps its address.
    std::string const content("a text longer than any small-string buffer\0!", 44);
    std::string text = content;
    char const* address = text.data();
    Buffer fromText(std::move(text));
    // content has a NUL at byte 42 of its 44, so equality shows the view uses the stored size
    // rather than stopping at a terminator.
    EXPECT_EQ(fromText.ToStringView(), content);
    EXPECT_EQ(reinterpret_cast<char const*>(fromText.GetData()), address);

    std::vector<unsigned char> bytes{1, 2, 3};
    unsigned char const* first = bytes.data();
    Buffer fromBytes(std::move(bytes));
    EXPECT_EQ(fromBytes.GetSize(), 3u);
    EXPECT_EQ(fromBytes.GetData(), first);
    EXPECT_EQ(fromBytes.GetData()[2], 3);
}

class BufferFile : public testing_support::TempDirTest {};

TEST_F(BufferFile, FromFileReadsWholeContent)
{
    // The embedded NUL checks that FromFile reads past it in binary.
    WriteFile("key.pem", std::string("-----BEGIN\0KEY-----\n", 20));
    auto buffer = Buffer::FromFile("key.pem");
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->ToStringView(), std::string_view("-----BEGIN\0KEY-----\n", 20));
}

TEST_F(BufferFile, FromFileOfMissingFileThrows)
{
    EXPECT_THROW(Buffer::FromFile("missing.pem"), std::system_error);
}

} // namespace
