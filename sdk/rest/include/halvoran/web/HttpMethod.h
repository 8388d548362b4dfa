/*
 * Request methods a route is registered for, numbered from zero.
 */
#pragma once

#include <cstdint>

namespace Halvoran::Web {

enum class HttpMethod : std::int32_t {
    GET = 0,
    PUT = 1,
    POST = 2,
    DELETE = 3,
};

} // namespace Halvoran::Web
