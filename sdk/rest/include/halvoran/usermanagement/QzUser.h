// QzUser: one user of the REST layer (id, login name, password, permission
// level) with its JSON and printed forms. A plain value: nothing here stores
// users, checks credentials or hashes passwords.
//
// The password is read from JSON (a request body carries it) but never
// written: the JSON form serves listings and logs, as does the printed form.
#pragma once

#include <halvoran/usermanagement/Permissions.h>
#include <halvoran/usermanagement/QzPassword.h>

#include <nlohmann/json_fwd.hpp>

#include <iosfwd>
#include <string>

namespace Halvoran::UserManagement {

class QzUser {
public:
    QzUser() = default;
    QzUser(std::string id, std::string username, QzPassword password, Permissions::QzLevel level);

    std::string const& UserId() const { return id_; }
    std::string const& Username() const { return username_; }
    QzPassword const& Password() const { return password_; }
    Permissions::QzLevel PermissionLevel() const { return level_; }

    // Level at or above required, compared as signed numbers.
    bool HasPermission(Permissions::QzLevel required) const;

private:
    std::string id_;
    std::string username_;
    QzPassword password_;
    Permissions::QzLevel level_ = Permissions::QzLevel::None;
};

// Id, username, password and level, in that order.
bool operator==(QzUser const& a, QzUser const& b);
bool operator!=(QzUser const& a, QzUser const& b);

// QzUser(id = 7, username = ann, permission_level = User)
std::ostream& operator<<(std::ostream& stream, QzUser const& user);

// Writes {"id", "permission_level", "username"}. Reads "id", "username",
// "password" and "permission_level", each optional (absent or null gives an
// empty text or level None; a non-object reads as all absent); a present
// member of another JSON type throws the library's type error, an unknown
// level name std::runtime_error. user is unchanged when reading throws.
void to_json(nlohmann::json& json, QzUser const& user);
void from_json(nlohmann::json const& json, QzUser& user);

} // namespace Halvoran::UserManagement
