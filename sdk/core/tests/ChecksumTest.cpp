#include "halvoran/application/core/Checksum.h"

#include <boost/crc.hpp>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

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

std::string RandomBytes(std::mt19937& random, std::size_t size)
{
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Random buffers of every small length and a few large ones give what
// Boost's bytewise CRC-32 and OpenSSL's one-shot EVP digest give.
TEST(Checksum, RandomBuffersMatchReferenceImplementations)
{
    std::mt19937 random(28);
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size <= 300; ++size)
        sizes.push_back(size);
    for (std::size_t size : {4095u, 4096u, 65537u, 1u << 20})
        sizes.push_back(size);
    for (std::size_t const size : sizes) {
        SCOPED_TRACE(size);
        std::string const bytes = RandomBytes(random, size);
        boost::crc_32_type crc;
        crc.process_bytes(bytes.data(), bytes.size());
        ASSERT_EQ(CalculateCRC(bytes), crc.checksum());
        std::vector<unsigned char> expected(16);
        unsigned int length = 0;
        ASSERT_EQ(EVP_Digest(bytes.data(), bytes.size(), expected.data(), &length, EVP_md5(), nullptr), 1);
        ASSERT_EQ(Md5Digest(bytes), expected);
    }
}

// Digests are safe to take from many threads at once.
TEST(Checksum, Md5FromManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<int> mismatches(8, 0);
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([t, &mismatches] {
            std::string const text = t % 2 == 0 ? "abc" : "message digest";
            char const* const hex =
                t % 2 == 0 ? "900150983cd24fb0d6963f7d28e17f72" : "f96b697d7cb7938d525a2f31aaf161d0";
            for (int i = 0; i < 2000; ++i)
                mismatches[t] += DigestToHexString(Md5Digest(text)) == hex ? 0 : 1;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(8, 0));
}

TEST(Checksum, DigestToHexString)
{
    EXPECT_EQ(DigestToHexString({0x00, 0x0F, 0xA0}), "000fa0");
    EXPECT_EQ(DigestToHexString({}), "");
}

} // namespace
} // namespace Halvoran::Application::Core
