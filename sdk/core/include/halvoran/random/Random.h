// Random values. GenerateRandomVector draws from OpenSSL's cryptographic
// generator; the rest draw from a Mersenne Twister of the calling thread,
// seeded once per thread from the process-wide random device, so draws on
// different threads share no state and take no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace Halvoran::Random {

namespace Internal {

// Minimum first, maximum second.
using Range = std::pair<std::int32_t, std::int32_t>;

// Maps value from one range onto another, linearly. Throws std::logic_error
// when value lies outside from, when to's minimum exceeds its maximum, or
// when from spans nothing. A to range that spans nothing gives its maximum.
std::int32_t ConvertValueToMinMaxRange(Range const& from, Range const& to, std::int32_t value);

std::vector<unsigned char> CryptographicRandomBytes(std::size_t count);

} // namespace Internal

// N cryptographically random bytes; throws std::runtime_error "Failed to
// initialise random buffer" when the generator fails.
template <std::size_t N>
std::vector<unsigned char> GenerateRandomVector()
{
    return Internal::CryptographicRandomBytes(N);
}

// One value of the process-wide random device (clock-seeded when the device
// cannot be read).
std::uint32_t GetRandomSeed();
// The calling thread's generator, seeded with GetRandomSeed() on first use.
std::mt19937& GetRandomNumberGenerator();
std::uint32_t GetRandomNumber();
// Two consecutive draws of the calling thread: first << 32 | second.
std::uint64_t GetRandomID();
// Uniform over min..max, both included; throws std::logic_error "To range
// minimum cannot be larger than to range maximum" when min > max.
std::int32_t GenerateRandomInt(std::int32_t min, std::int32_t max);
// Uniform over 0-9, A-Z, a-z.
char GenerateRandomChar();

} // namespace Halvoran::Random
