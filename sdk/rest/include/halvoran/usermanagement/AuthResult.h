// AuthResult: the outcome of authenticating one request, as route handlers
// and the audit receive it from the server.
#pragma once

#include <halvoran/usermanagement/QzUser.h>

#include <optional>

namespace Halvoran::UserManagement {

struct AuthResult {
    // Absent when the request carries no authenticated user.
    std::optional<QzUser> user;
};

} // namespace Halvoran::UserManagement
