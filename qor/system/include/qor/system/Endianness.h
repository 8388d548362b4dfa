// The platform's byte order.
#pragma once

#include <qor/system/Export.h>

namespace qor::system::endianness {

enum class Order : int {
    Big = 0,
    Little = 1,
    Mixed = 2,
};

QOR_SYSTEM_API Order Get() noexcept;

} // namespace qor::system::endianness
