#include "halvoran/application/core/Checksum.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace Halvoran::Application::Core {
namespace {

TEST(Checksum, Crc32)
{
    struct Case {
        std::string text;
        std::uint32_t crc;
        char const* hex;
    } const cases[] = {
        {"", 0, "0"},
        {"123456789", 0xCBF43926, "cbf43926"},
        {"a", 0xE8B7BE43, "e8b7be43"},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339, "414fa339"},
        // A CRC with a leading zero digit prints fewer than eight digits.
        {"33", 0x0A6216D9, "a6216d9"},
        {std::string("\0\xff", 2), 0x6CDBFD72, "6cdbfd72"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(CalculateCRC(c.text), c.crc);
        EXPECT_EQ(CalculateCRCAsHex(c.text), c.hex);
    }
}

TEST(Checksum, Md5)
{
    struct Case {
        std::string text;
        char const* hex;
    } const cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.hex);
        auto const digest = Md5Digest(c.text);
        EXPECT_EQ(digest.size(), 16u);
        EXPECT_EQ(DigestToHexString(digest), c.hex);
    }
    EXPECT_EQ(DigestToHexString(Md5Digest(std::string_view("abc"))), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Checksum, DigestToHexString)
{
    EXPECT_EQ(DigestToHexString({0x00, 0x0F, 0xA0}), "000fa0");
    EXPECT_EQ(DigestToHexString({}), "");
}

} // namespace
} // namespace Halvoran::Application::Core
