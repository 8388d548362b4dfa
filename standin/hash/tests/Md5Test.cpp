/*
 * Checks Md5 against the RFC 1321 digests through both constructors, including empty input and a
 * string with an embedded NUL. It then compares digests of random buffers with OpenSSL's one-shot
 * EVP MD5 while four threads hash at once.
 */
#include "qor/hash/Md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::hash::Md5;

TEST(Md5, KnownDigests)
{
    // RFC 1321, appendix A.5.
    struct Case {
        // Held as std::string so the embedded-NUL case keeps all three bytes.
        std::string text;
        char const* hex;
    } const cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(Md5(boost::string_view(c.text)).GetHexString(), c.hex);
        // The pointer-and-size constructor must agree with the string_view one on every case.
        EXPECT_EQ(Md5(c.text.data(), c.text.size()).GetHexString(), c.hex);
    }
}

// Random buffers give what OpenSSL's one-shot EVP digest gives, also while
// other threads hash.
TEST(Md5, RandomBuffersMatchTheOneShotDigestFromManyThreads)
{
    std::vector<std::thread> threads;
    // One counter per thread, each written only by its own thread, read after the joins.
    std::vector<int> mismatches(4, 0);
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([t, &mismatches] {
            // Seeded with the thread index, so every run hashes the same buffers.
            std::mt19937 random(static_cast<unsigned>(t));
            for (std::size_t size = 0; size < 600; ++size) {
                // Thread t hashes lengths that are multiples of t + 1; thread 1, for example,
                // takes 0, 2, 4, up to 1198 bytes.
                std::string bytes(size * (t + 1), '\0');
                for (auto& byte : bytes)
                    byte = static_cast<char>(random());
                Md5::Digest expected{};
                unsigned int length = 0;
                EVP_Digest(bytes.data(), bytes.size(), expected.data(), &length, EVP_md5(), nullptr);
                mismatches[t] += Md5(bytes.data(), bytes.size()).GetDigest() == expected ? 0 : 1;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // A non-zero entry names the thread whose digests disagreed.
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

} // namespace
