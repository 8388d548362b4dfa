// Run-length coding of bit streams into fixed-width tokens.
//
// A token of W bits (8, 16 or 32) holds the run's value in bit 0 and the run
// length (1 to 2^(W-1) - 1) in bits 1 to W-1, least significant bit first;
// token k occupies stream bits k*W to k*W + W - 1, so in byte form a token
// is W/8 little-endian bytes of value | length << 1. Longer runs take
// several tokens. Stateless and thread-safe.
#pragma once

#include <boost/dynamic_bitset.hpp>

#include <cstddef>
#include <memory>

namespace Halvoran::Application::Core::RunLengthEncoding {

// The most bits Decode produces. Tokens can describe far longer streams than
// any timeline holds (one 32-bit token stands for up to 2^31 - 1 bits), so
// outside data could otherwise make it allocate without bound.
inline constexpr std::size_t MaxDecodedBits = std::size_t{1} << 24;

// The tokens of `bits`; an empty stream gives no tokens. Throws
// std::invalid_argument for a width other than 8, 16 or 32.
template <typename Block>
std::shared_ptr<boost::dynamic_bitset<Block>> Encode(boost::dynamic_bitset<Block> const& bits, int width);

// The bits the tokens stand for; bits after the last whole token are
// ignored and a token of length 0 adds nothing. Throws std::invalid_argument
// for a bad width and std::runtime_error when the result would exceed
// MaxDecodedBits.
template <typename Block>
std::shared_ptr<boost::dynamic_bitset<Block>> Decode(boost::dynamic_bitset<Block> const& bits, int width);

// Appends the `count` low bits of `value`, least significant first.
template <typename Block>
void append(boost::dynamic_bitset<Block>& bits, unsigned value, int count);

// Byte blocks, the form timelines keep, are the ones provided.
template <>
std::shared_ptr<boost::dynamic_bitset<unsigned char>> Encode<unsigned char>(
    boost::dynamic_bitset<unsigned char> const& bits, int width);
template <>
std::shared_ptr<boost::dynamic_bitset<unsigned char>> Decode<unsigned char>(
    boost::dynamic_bitset<unsigned char> const& bits, int width);
template <>
void append<unsigned char>(boost::dynamic_bitset<unsigned char>& bits, unsigned value, int count);

} // namespace Halvoran::Application::Core::RunLengthEncoding
