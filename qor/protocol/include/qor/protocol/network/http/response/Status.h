// HTTP status codes in the standard error-code machinery: the category's
// message for a code is the status text ("Not Found"), and 0 means success.
//
// The category and its table are read-only once built: safe from any thread.
#pragma once

#include <qor/protocol/Export.h>

#include <cstdint>
#include <iosfwd>
#include <system_error>

namespace qor::protocol::network::http::response {

enum class Status : std::uint16_t {
    Success = 0,
};

// The one instance, so error codes from different calls compare equal.
// name(): "qor::protocol::network::http::response::ErrorCategory".
QOR_PROTOCOL_API std::error_category const& ErrorCategory() noexcept;

inline std::error_code make_error_code(Status status) noexcept
{
    return {static_cast<int>(status), ErrorCategory()};
}

// The status text alone.
QOR_PROTOCOL_API std::ostream& operator<<(std::ostream& out, Status status);

} // namespace qor::protocol::network::http::response

template <>
struct std::is_error_code_enum<qor::protocol::network::http::response::Status> : std::true_type {};
