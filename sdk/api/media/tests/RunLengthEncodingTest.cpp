/*
 * Checks the run-length coder on boost::dynamic_bitset: exact byte output for known inputs, round
 * trips of random timelines at widths 8, 16 and 32, decoding of arbitrary token streams, refusal
 * of other widths, and the MaxDecodedBits limit. Each token is width bits, written low bit first
 * by append. It holds the run's bit value in bit 0 and the run's length above it, so a run longer
 * than the width allows is split over several tokens.
 */
#include "halvoran/application/core/RunLengthEncoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {
namespace {

using Bitset = boost::dynamic_bitset<unsigned char>;

Bitset Bits(std::size_t count, bool value)
{
    Bitset bits(count);
    if (value) {
        bits.set();
    }
    return bits;
}

Bitset Concat(std::vector<Bitset> const& parts)
{
    Bitset all;
    for (auto const& part : parts) {
        for (std::size_t i = 0; i < part.size(); ++i) {
            all.push_back(part[i]);
        }
    }
    return all;
}

// Each byte becomes one block with its bit 0 first, matching the order in which tokens are
// written.
Bitset FromBytes(std::vector<unsigned char> const& bytes) { return Bitset(bytes.begin(), bytes.end()); }

// Reverses FromBytes, packing the blocks back into bytes.
std::vector<unsigned char> Bytes(Bitset const& bits)
{
    std::vector<unsigned char> bytes;
    boost::to_block_range(bits, std::back_inserter(bytes));
    return bytes;
}

TEST(RunLengthEncodingTest, KnownEncodings)
{
    // Worked example: 200 clear bits at width 8 are 127 clear (0 | 127 << 1 = 0xFE) followed by 73
    // clear (0 | 73 << 1 = 0x92). At width 16, 300 set bits fit in one token, 1 | 300 << 1 =
    // 0x0259, written low byte first.
    struct Case {
        char const* name;
        Bitset bits;
        int width;
        std::vector<unsigned char> bytes;
    } const cases[] = {
        {"8 set bits, RLE8", Bits(8, true), 8, {0x11}},
        {"200 clear bits, RLE8", Bits(200, false), 8, {0xFE, 0x92}},
        {"300 set bits, RLE16", Bits(300, true), 16, {0x59, 0x02}},
        {"one clear bit", Bits(1, false), 8, {0x02}},
        {"one set bit", Bits(1, true), 8, {0x03}},
        {"128 set bits split at 127", Bits(128, true), 8, {0xFF, 0x03}},
        {"254 clear bits, two full tokens", Bits(254, false), 8, {0xFE, 0xFE}},
        {"1,1,0", Concat({Bits(2, true), Bits(1, false)}), 8, {0x05, 0x02}},
        {"5 set bits, RLE32", Bits(5, true), 32, {0x0B, 0x00, 0x00, 0x00}},
        {"32768 set bits, RLE16", Bits(32768, true), 16, {0xFF, 0xFF, 0x03, 0x00}},
        {"empty", Bitset(), 8, {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const encoded = RunLengthEncoding::Encode(c.bits, c.width);
        EXPECT_EQ(Bytes(*encoded), c.bytes);
        // The encoded bitset holds exactly the token bits, with no padding beyond the listed
        // bytes.
        EXPECT_EQ(encoded->size(), c.bytes.size() * 8);
        EXPECT_EQ(*RunLengthEncoding::Decode(*encoded, c.width), c.bits);
    }
}

TEST(RunLengthEncodingTest, DecodeReadsWholeTokensOnly)
{
    auto stream = FromBytes({0x11, 0x0F}); // 8 set bits, then a token
    stream.resize(12);                     // of which only 4 bits remain
    EXPECT_EQ(*RunLengthEncoding::Decode(stream, 8), Bits(8, true));
    // Seven bits are fewer than one 8-bit token, so nothing decodes.
    EXPECT_TRUE(RunLengthEncoding::Decode(Bits(7, true), 8)->empty());
    // Tokens of length 0 add nothing.
    EXPECT_EQ(*RunLengthEncoding::Decode(FromBytes({0x01, 0x00, 0x07}), 8), Bits(3, true));
}

TEST(RunLengthEncodingTest, RandomTimelinesRoundTripThroughEveryWidth)
{
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round) {
        Bitset bits;
        bool value = random() % 2 == 0;
        while (bits.size() < 100000) {
            // Mostly short runs, now and then one past the RLE8 and RLE16 limits.
            auto const kind = random() % 10;
            // Kind 0, one draw in ten, gives up to 70000 bits, past the 32767 limit of a 16-bit
            // token; kinds 1 to 4 give up to 8, and the rest up to 300, past the 127 limit of an
            // 8-bit token.
            std::size_t const length = kind == 0 ? 1 + random() % 70000 : 1 + random() % (kind < 5 ? 8 : 300);
            // Alternating the value makes neighbouring runs differ, as the runs in a real bit set
            // do.
            bits.resize(bits.size() + length, value);
            value = !value;
        }
        for (int width : {8, 16, 32}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", width " + std::to_string(width));
            auto const encoded = RunLengthEncoding::Encode(bits, width);
            ASSERT_EQ(encoded->size() % width, 0u);
            ASSERT_EQ(*RunLengthEncoding::Decode(*encoded, width), bits);
        }
    }
}

// Any token stream, also one no encoder writes (equal neighbours, empty
// runs, a trailing partial token), decodes as reading it bit by bit does.
TEST(RunLengthEncodingTest, RandomTokenStreamsDecodeAsBitByBit)
{
    std::mt19937 random(2828);
    for (int round = 0; round < 30; ++round) {
        for (int width : {8, 16, 32}) {
            SCOPED_TRACE("round " + std::to_string(round) + ", width " + std::to_string(width));
            // 127 is the largest length that fits in seven bits; 3000 stays well inside the 16-
            // and 32-bit lengths.
            std::uint32_t const maxLength = width == 8 ? 127 : 3000;
            Bitset tokens;
            Bitset expected;
            for (int k = 0; k < 200; ++k) {
                bool const value = random() % 2 == 0;
                // One length in eight is zero, giving empty runs the decoder must skip.
                std::uint32_t const length = random() % 8 == 0 ? 0 : random() % (maxLength + 1);
                RunLengthEncoding::append(tokens, static_cast<unsigned>(value) | length << 1, width);
                expected.resize(expected.size() + length, value);
            }
            // A trailing partial token of fewer than width set bits must be ignored by the
            // decoder.
            tokens.resize(tokens.size() + random() % static_cast<unsigned>(width), true);
            ASSERT_EQ(*RunLengthEncoding::Decode(tokens, width), expected);
        }
    }
}

TEST(RunLengthEncodingTest, BadWidthIsRefused)
{
    // Only 8, 16 and 32 are accepted, for encoding and decoding alike.
    for (int width : {0, 4, 12, 24, 64}) {
        SCOPED_TRACE(width);
        EXPECT_THROW(RunLengthEncoding::Encode(Bits(3, true), width), std::invalid_argument);
        EXPECT_THROW(RunLengthEncoding::Decode(Bits(64, true), width), std::invalid_argument);
    }
}

TEST(RunLengthEncodingTest, DecodingPastTheLimitIsRefused)
{
    // One RLE32 token of 2^31 - 1 set bits: 8 bytes of input, 256 MiB of output.
    auto const huge = FromBytes({0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_THROW(RunLengthEncoding::Decode(huge, 32), std::runtime_error);
    // Right at the limit is fine.
    Bitset limit;
    // A single set-bit token exactly MaxDecodedBits long decodes; the added token 3u, one more set
    // bit, crosses the limit.
    RunLengthEncoding::append(limit, (RunLengthEncoding::MaxDecodedBits << 1) | 1u, 32);
    EXPECT_EQ(RunLengthEncoding::Decode(limit, 32)->count(), RunLengthEncoding::MaxDecodedBits);
    RunLengthEncoding::append(limit, 3u, 32);
    EXPECT_THROW(RunLengthEncoding::Decode(limit, 32), std::runtime_error);
}

TEST(RunLengthEncodingTest, AppendWritesLowBitsFirst)
{
    Bitset bits;
    // Width 3 keeps bits 0 to 2 of 0b1101, giving 1, 0, 1; bit 3 is dropped.
    RunLengthEncoding::append(bits, 0b1101u, 3);
    ASSERT_EQ(bits.size(), 3u);
    EXPECT_TRUE(bits[0]);
    EXPECT_FALSE(bits[1]);
    EXPECT_TRUE(bits[2]);
}

} // namespace
} // namespace Halvoran::Application::Core
