/*
 * Encodes a bit set as run-length tokens of 8, 16 or 32 bits and decodes them back. Each token
 * holds the run's bit value in its lowest bit and the run length above it, written little-endian
 * into the output bytes. Runs longer than one token can count are split across several tokens.
 * Decoding first sums all lengths and refuses streams above MaxDecodedBits before it allocates.
 */
#include "halvoran/application/core/RunLengthEncoding.h"

#include "BitWords.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvoran::Application::Core::RunLengthEncoding {

namespace {

std::size_t TokenBytes(int width)
{
    if (width != 8 && width != 16 && width != 32) {
        throw std::invalid_argument("Run-length token width must be 8, 16 or 32, not " + std::to_string(width));
    }
    return static_cast<std::size_t>(width) / 8;
}

// Sets bits [pos, pos + count) of little-endian bytes, count > 0; whole
// bytes in one fill.
void SetRun(unsigned char* bytes, std::size_t pos, std::size_t count)
{
    auto const end = pos + count;
    auto const first = pos / 8;
    auto const last = (end - 1) / 8;
    // For pos 5 and count 6: end is 11, head 0xE0 covers bits 5-7 of byte 0, and tail 0x07 covers
    // bits 8-10 in byte 1.
    auto const head = static_cast<unsigned char>(0xFFu << (pos % 8));
    auto const tail = static_cast<unsigned char>(0xFFu >> (7 - (end - 1) % 8));
    if (first == last) {
        bytes[first] |= head & tail;
        return;
    }
    bytes[first] |= head;
    std::memset(bytes + first + 1, 0xFF, last - first - 1);
    bytes[last] |= tail;
}

} // namespace

template <>
std::shared_ptr<boost::dynamic_bitset<unsigned char>> Encode<unsigned char>(
    boost::dynamic_bitset<unsigned char> const& bits, int width)
{
    auto const tokenBytes = TokenBytes(width);
    // One bit holds the value, so a length can reach 2^(width-1)-1, which is 127 for width 8. A
    // 300-bit run of ones then becomes the tokens 255, 255 and 93.
    std::uint32_t const limit = (std::uint32_t{1} << (width - 1)) - 1;
    detail::BitWords const words(bits);
    std::vector<unsigned char> tokens;
    auto const emit = [&](bool value, std::uint32_t length) {
        auto const token = static_cast<std::uint32_t>(value) | length << 1;
        for (std::size_t i = 0; i < tokenBytes; ++i) {
            tokens.push_back(static_cast<unsigned char>(token >> (8 * i)));
        }
    };
    std::size_t pos = 0;
    while (pos < words.size()) {
        bool const value = words.Test(pos);
        auto const next = words.NextDifferent(pos, value);
        auto run = next - pos;
        for (; run > limit; run -= limit) {
            emit(value, limit);
        }
        emit(value, static_cast<std::uint32_t>(run));
        pos = next;
    }
    // The output has eight bits per token byte, and an empty input gives an empty result.
    return std::make_shared<boost::dynamic_bitset<unsigned char>>(tokens.begin(), tokens.end());
}

template <>
std::shared_ptr<boost::dynamic_bitset<unsigned char>> Decode<unsigned char>(
    boost::dynamic_bitset<unsigned char> const& bits, int width)
{
    auto const tokenBytes = TokenBytes(width);
    // Trailing bits that do not fill a whole token are ignored.
    auto const tokenCount = bits.size() / static_cast<std::size_t>(width);
    // Tokens are read from a copy of the blocks, and runs are filled into a
    // byte buffer that becomes the result's blocks: both through the bit
    // set's public block-range interface.
    std::vector<unsigned char> bytes(bits.num_blocks());
    boost::to_block_range(bits, bytes.begin());
    auto const token = [&](std::size_t k) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < tokenBytes; ++i) {
            value |= std::uint32_t{bytes[k * tokenBytes + i]} << (8 * i);
        }
        return value;
    };

    std::size_t total = 0;
    for (std::size_t k = 0; k < tokenCount; ++k) {
        total += token(k) >> 1;
        // The check runs after each token, so the sum cannot grow past the limit and wrap.
        if (total > MaxDecodedBits) {
            throw std::runtime_error("Run-length stream decodes to more than " + std::to_string(MaxDecodedBits)
                                     + " bits");
        }
    }
    // Zero-filled at once; only runs of ones are written.
    std::vector<unsigned char> out((total + 7) / 8);
    std::size_t pos = 0;
    for (std::size_t k = 0; k < tokenCount; ++k) {
        auto const t = token(k);
        std::size_t const length = t >> 1;
        if ((t & 1u) != 0 && length != 0) {
            SetRun(out.data(), pos, length);
        }
        pos += length;
    }
    auto decoded = std::make_shared<boost::dynamic_bitset<unsigned char>>(out.begin(), out.end());
    // The byte buffer rounds up to whole bytes, and the resize trims that padding back to the
    // exact decoded length.
    decoded->resize(total);
    return decoded;
}

template <>
void append<unsigned char>(boost::dynamic_bitset<unsigned char>& bits, unsigned value, int count)
{
    for (int i = 0; i < count; ++i) {
        // Bits past 32 are pushed as zero, which also keeps the shift amount below the width of
        // unsigned.
        bits.push_back(i < 32 && ((value >> i) & 1u) != 0);
    }
}

} // namespace Halvoran::Application::Core::RunLengthEncoding
