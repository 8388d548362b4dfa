// Levels: the set of record levels a logger passes, one byte whose bits are
// the Level values (bits 6 and 7 are set only through Level::All).
//
// A logger's set is read by every record's filter while another thread may
// change it, so the byte is atomic; copies read it once.
#pragma once

#include "qor/logging/Export.h"
#include "qor/logging/Level.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>

namespace qor::logging {

class Levels {
public:
    constexpr Levels() noexcept = default;
    // A level, or one of the named sets (Level::Default, Level::All).
    constexpr Levels(Level level) noexcept : bits_(static_cast<std::uint8_t>(level)) {}
    Levels(Levels const& other) noexcept : bits_(other.GetValue()) {}
    Levels& operator=(Levels const& other) noexcept
    {
        bits_.store(other.GetValue(), std::memory_order_relaxed);
        return *this;
    }

    static Levels FromValue(std::uint8_t bits) noexcept
    {
        Levels levels;
        levels.bits_.store(bits, std::memory_order_relaxed);
        return levels;
    }

    std::uint8_t GetValue() const noexcept { return bits_.load(std::memory_order_relaxed); }

    // True when every bit of `level` is in the set; Level::None is never held.
    bool Has(Level level) const noexcept
    {
        auto const bits = static_cast<std::uint8_t>(level);
        return bits != 0 && (GetValue() & bits) == bits;
    }

    // The default filter's rule: `level` is at least the lowest record level
    // held; bits above the lowest are not consulted, and an empty set or
    // Level::None passes nothing.
    bool PassesFromLowest(Level level) const noexcept
    {
        unsigned const record = GetValue() & 0x3fu;
        return record != 0 && static_cast<unsigned>(level) >= (record & (~record + 1));
    }

    Levels& operator|=(Levels const& other) noexcept
    {
        bits_.fetch_or(other.GetValue(), std::memory_order_relaxed);
        return *this;
    }

    friend Levels operator|(Levels const& a, Levels const& b) noexcept
    {
        return FromValue(a.GetValue() | b.GetValue());
    }
    friend bool operator==(Levels const& a, Levels const& b) noexcept { return a.GetValue() == b.GetValue(); }

private:
    std::atomic<std::uint8_t> bits_{0};
};

inline Levels operator|(Level a, Level b) noexcept { return Levels(a) | Levels(b); }

// Writes the set's record levels as quoted texts in a JSON-like list, in the
// order trace, info, debug, warning, error, fatal: ["warning","error","fatal"].
QOR_LOGGING_API std::ostream& operator<<(std::ostream& stream, Levels const& levels);

} // namespace qor::logging
