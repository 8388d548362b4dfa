// A time limit in the steady clock's units, and a deadline after it, without overflow.
#pragma once

#include <chrono>
#include <type_traits>

namespace qor::protocol::network::detail {

// `limit` as a steady clock duration. A limit beyond the clock's range
// (some 292 years either way) saturates at the clock's longest duration or
// at its most negative one, rather than wrapping around.
template <typename Rep, typename Period>
constexpr std::chrono::steady_clock::duration ToSteady(std::chrono::duration<Rep, Period> limit)
{
    using Steady = std::chrono::steady_clock::duration;
    static_assert(std::is_convertible_v<std::chrono::duration<Rep, Period>, Steady>,
                  "a limit in whole ticks of the steady clock");
    // The clock's bounds in the limit's units, rounded towards zero, so that
    // every limit between them converts exactly.
    using Wide = std::chrono::duration<std::common_type_t<Rep, Steady::rep>, Period>;
    constexpr auto most = std::chrono::duration_cast<Wide>(Steady::max());
    if (limit > most)
        return Steady::max();
    if constexpr (std::is_signed_v<Rep>) {
        constexpr auto least = std::chrono::duration_cast<Wide>(Steady::min());
        if (limit < least)
            return Steady::min();
    }
    return std::chrono::duration_cast<Steady>(limit);
}

// The time point `limit` after now; past the clock's range, its last one.
template <typename Rep, typename Period>
std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::duration<Rep, Period> limit)
{
    using Clock = std::chrono::steady_clock;
    auto const now = Clock::now();
    auto const steady = ToSteady(limit);
    return steady >= Clock::time_point::max() - now ? Clock::time_point::max() : now + steady;
}

} // namespace qor::protocol::network::detail
