// Narrowing of a converted number into a scalar's type, refusing what does
// not fit instead of wrapping it.
#pragma once

#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace qor::object::detail {

template <typename T, typename Wide>
T Narrow(Wide value)
{
    using Limits = std::numeric_limits<T>;
    if constexpr (std::is_signed_v<T>) {
        if (value >= static_cast<Wide>(Limits::min()) && value <= static_cast<Wide>(Limits::max()))
            return static_cast<T>(value);
    } else {
        if (value <= static_cast<Wide>(Limits::max()))
            return static_cast<T>(value);
    }
    using Print = std::conditional_t<std::is_signed_v<T>, long long, unsigned long long>;
    throw std::out_of_range("The parsed value '" + std::to_string(value) + "' was out of range of the integer type: " +
                            std::to_string(static_cast<Print>(Limits::min())) + " to " +
                            std::to_string(static_cast<Print>(Limits::max())));
}

} // namespace qor::object::detail
