// Flags: a set of enumerators held as a bit field, enumerator value v being
// bit v. `Integer` is the enumeration's integer type; `Bits` the width of the
// set. A new set is empty. A plain value: not thread-safe per object.
#pragma once

#include <bitset>
#include <cstddef>
#include <initializer_list>

namespace qor::type {

template <typename Enum, typename Integer, std::size_t Bits = 64>
class Flags {
public:
    using Enumeration = Enum;
    using Bitset = std::bitset<Bits>;

    Flags() noexcept = default;
    Flags(std::initializer_list<Enum> values)
    {
        for (Enum value : values)
            Set(value);
    }

    // An enumerator at or beyond Bits throws std::out_of_range.
    Flags& Set(Enum value)
    {
        bits_.set(Bit(value));
        return *this;
    }
    Flags& Clear(Enum value)
    {
        bits_.reset(Bit(value));
        return *this;
    }
    bool Test(Enum value) const { return bits_.test(Bit(value)); }

    void Reset() noexcept { bits_.reset(); }
    bool Empty() const noexcept { return bits_.none(); }
    std::size_t Count() const noexcept { return bits_.count(); }
    Bitset const& GetBits() const noexcept { return bits_; }

    friend bool operator==(Flags const& a, Flags const& b) noexcept { return a.bits_ == b.bits_; }

private:
    static std::size_t Bit(Enum value) { return static_cast<std::size_t>(static_cast<Integer>(value)); }

    Bitset bits_;
};

} // namespace qor::type
