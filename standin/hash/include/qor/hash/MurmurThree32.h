// MurmurThree32: the 32-bit MurmurHash3 (x86 variant) of a text with the
// fixed seed 0x0aef6901, used as the type id of the object model.
//
// A plain value: copy, compare and hash it freely from any thread.
#pragma once

#include <qor/hash/Export.h>

#include <boost/utility/string_view.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>

namespace qor::hash {

namespace detail {

constexpr std::uint32_t RotateLeft(std::uint32_t x, int r) noexcept
{
    return (x << r) | (x >> (32 - r));
}

// MurmurHash3_x86_32; blocks are read little-endian, whatever the host order.
constexpr std::uint32_t Murmur3X86(char const* data, std::size_t size, std::uint32_t seed) noexcept
{
    constexpr std::uint32_t c1 = 0xcc9e2d51;
    constexpr std::uint32_t c2 = 0x1b873593;
    auto byte = [data](std::size_t i) -> std::uint32_t { return static_cast<unsigned char>(data[i]); };

    std::uint32_t h = seed;
    std::size_t const blocks = size / 4;
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint32_t k = byte(4 * i) | byte(4 * i + 1) << 8 | byte(4 * i + 2) << 16 | byte(4 * i + 3) << 24;
        k *= c1;
        k = RotateLeft(k, 15);
        k *= c2;
        h ^= k;
        h = RotateLeft(h, 13);
        h = h * 5 + 0xe6546b64;
    }

    std::size_t const tail = blocks * 4;
    std::uint32_t k = 0;
    switch (size & 3) {
    case 3:
        k ^= byte(tail + 2) << 16;
        [[fallthrough]];
    case 2:
        k ^= byte(tail + 1) << 8;
        [[fallthrough]];
    case 1:
        k ^= byte(tail);
        k *= c1;
        k = RotateLeft(k, 15);
        k *= c2;
        h ^= k;
    }

    h ^= static_cast<std::uint32_t>(size);
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

} // namespace detail

class MurmurThree32 {
public:
    static constexpr std::uint32_t Seed = 0x0aef6901;

    constexpr MurmurThree32() noexcept = default;
    constexpr explicit MurmurThree32(std::uint32_t value) noexcept : value_(value) {}

    // The id of exactly the bytes of `data`.
    QOR_HASH_API static MurmurThree32 MakeData(boost::string_view data) noexcept;

    // The id of the bytes of `name` before its terminating NUL; `name` must not be null.
    static MurmurThree32 MakeData(char const* name) noexcept
    {
        return MurmurThree32(detail::Murmur3X86(name, std::strlen(name), Seed));
    }

    constexpr std::uint32_t GetValue() const noexcept { return value_; }

    friend constexpr bool operator==(MurmurThree32, MurmurThree32) noexcept = default;

    friend constexpr void swap(MurmurThree32& a, MurmurThree32& b) noexcept
    {
        std::uint32_t const t = a.value_;
        a.value_ = b.value_;
        b.value_ = t;
    }

private:
    std::uint32_t value_ = 0;
};

// Writes the id as an unsigned decimal number.
QOR_HASH_API std::ostream& operator<<(std::ostream& out, MurmurThree32 const& id);

} // namespace qor::hash

// Hash maps bucket a type id by its 32-bit value itself.
template <>
struct std::hash<qor::hash::MurmurThree32> {
    std::size_t operator()(qor::hash::MurmurThree32 id) const noexcept { return id.GetValue(); }
};
