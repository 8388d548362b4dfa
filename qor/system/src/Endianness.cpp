/*
 * Reports the byte order of the build target, picked at compile time from std::endian, with Mixed
 * for any order that is neither little nor big.
 */
#include "qor/system/Endianness.h"

#include <bit>

namespace qor::system::endianness {

Order Get() noexcept
{
    if constexpr (std::endian::native == std::endian::little)
        return Order::Little;
    else if constexpr (std::endian::native == std::endian::big)
        return Order::Big;
    else
        return Order::Mixed;
}

} // namespace qor::system::endianness
