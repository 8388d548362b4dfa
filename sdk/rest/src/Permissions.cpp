/*
 * Maps each permission level to its fixed name and back, and lets nlohmann::json store a level as
 * that name string rather than as a number; both directions scan the same five-entry table.
 */
#include "halvoran/usermanagement/Permissions.h"

#include <nlohmann/json.hpp>

#include <array>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace Halvoran::UserManagement::Permissions {

namespace {

constexpr std::array<std::pair<QzLevel, std::string_view>, 5> names{{
    {QzLevel::None, "None"},
    {QzLevel::Anonymous, "Anonymous"},
    {QzLevel::User, "User"},
    {QzLevel::Operator, "Operator"},
    {QzLevel::Administrator, "Administrator"},
}};

} // namespace

std::string PermissionLevelToString(QzLevel const& level)
{
    for (auto const& [value, name] : names) {
        if (value == level)
            return std::string(name);
    }
    // A value outside the table, such as one cast from an integer, prints as "None" rather than
    // failing.
    return "None";
}

QzLevel PermissionLevelFromString(std::string const& text)
{
    for (auto const& [value, name] : names) {
        // Matching is exact and case-sensitive, so "admin" or "administrator" throws.
        if (name == text)
            return value;
    }
    throw std::runtime_error(text + " is not a valid permission level");
}

void to_json(nlohmann::json& json, QzLevel const& level)
{
    json = PermissionLevelToString(level);
}

void from_json(nlohmann::json const& json, QzLevel& level)
{
    level = PermissionLevelFromString(json.get<std::string>());
}

} // namespace Halvoran::UserManagement::Permissions
