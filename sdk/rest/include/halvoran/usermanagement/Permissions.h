// Permission levels of the REST layer's users: a signed scale on which a
// higher value means more rights, with the text and JSON forms of its five
// named levels. Stateless and thread-safe.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace Halvoran::UserManagement::Permissions {

// Other values are representable; they compare by number and have no name.
enum class QzLevel : std::int32_t {
    None = 0,
    Anonymous = 25,
    User = 50,
    Operator = 75,
    Administrator = 100,
};

// The level's name; any value without one gives "None".
std::string PermissionLevelToString(QzLevel const& level);
// The level named exactly by text (case-sensitive); any other text throws
// std::runtime_error "<text> is not a valid permission level".
QzLevel PermissionLevelFromString(std::string const& text);

// A JSON string holding the name. Reading takes only a name, never a number,
// and leaves level unchanged when it throws.
void to_json(nlohmann::json& json, QzLevel const& level);
void from_json(nlohmann::json const& json, QzLevel& level);

} // namespace Halvoran::UserManagement::Permissions
