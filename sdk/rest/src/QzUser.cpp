/*
 * Holds a user record and gives it comparison, printing and JSON forms. HasPermission ranks levels
 * by their enum values. to_json and operator<< leave the password out, while operator== and
 * from_json include it, so a user written and read back carries whatever password from_json yields
 * for the absent key.
 */
#include "halvoran/usermanagement/QzUser.h"

#include <halvoran/utility/Json.h>

#include <nlohmann/json.hpp>

#include <ostream>
#include <utility>

namespace Halvoran::UserManagement {

QzUser::QzUser(std::string id, std::string username, QzPassword password, Permissions::QzLevel level)
    : id_(std::move(id)), username_(std::move(username)), password_(std::move(password)), level_(level)
{
}

bool QzUser::HasPermission(Permissions::QzLevel required) const
{
    // The numeric order of the enumerators is the hierarchy: a user meets every requirement at or
    // below its own level.
    return static_cast<std::int32_t>(level_) >= static_cast<std::int32_t>(required);
}

bool operator==(QzUser const& a, QzUser const& b)
{
    return a.UserId() == b.UserId() && a.Username() == b.Username() && a.Password() == b.Password()
        && a.PermissionLevel() == b.PermissionLevel();
}

bool operator!=(QzUser const& a, QzUser const& b)
{
    return !(a == b);
}

std::ostream& operator<<(std::ostream& stream, QzUser const& user)
{
    return stream << "QzUser(id = " << user.UserId() << ", username = " << user.Username()
                  << ", permission_level = " << Permissions::PermissionLevelToString(user.PermissionLevel()) << ')';
}

void to_json(nlohmann::json& json, QzUser const& user)
{
    json = nlohmann::json{
        {"id", user.UserId()},
        {"permission_level", Permissions::PermissionLevelToString(user.PermissionLevel())},
        {"username", user.Username()},
    };
}

void from_json(nlohmann::json const& json, QzUser& user)
{
    using Utility::Json::GetAttributeIfPresent;
    using Utility::Json::GetOptionalAttribute;
    std::string const none;
    auto id = GetAttributeIfPresent(json, "id", none);
    auto username = GetAttributeIfPresent(json, "username", none);
    auto password = GetAttributeIfPresent(json, "password", none);
    // An absent permission_level gives None, but a present name that is not in the table throws
    // std::runtime_error, and no user is built.
    auto const levelName = GetOptionalAttribute<std::string>(json, "permission_level");
    auto const level = levelName ? Permissions::PermissionLevelFromString(*levelName) : Permissions::QzLevel::None;
    user = QzUser(std::move(id), std::move(username), QzPassword(std::move(password)), level);
}

} // namespace Halvoran::UserManagement
