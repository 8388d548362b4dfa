/*
 * Converts the REST request and response records to and from JSON. The single-field records
 * (message, version, coredumps, only) require their key, and from_json throws nlohmann's
 * out_of_range when it is missing. The members of HashingAlgorithm, Logs and Users go through the
 * Json utility's optional-attribute helpers instead. Nested values reuse the level and user
 * conversions, so levels appear as names and listed users are written without a password.
 */
#include "halvoran/application/core/restful/Records.h"

#include <halvoran/utility/Json.h>

#include <nlohmann/json.hpp>

namespace Halvoran::Application::Core::Restful {

using Utility::Json::AddOptionalAttribute;
using Utility::Json::GetOptionalAttribute;
using Texts = std::vector<std::string>;

void to_json(nlohmann::json& json, Message const& message)
{
    json = {{"message", message.message}};
}

void from_json(nlohmann::json const& json, Message& message)
{
    json.at("message").get_to(message.message);
}

void to_json(nlohmann::json& json, Version const& version)
{
    json = {{"version", version.version}};
}

void from_json(nlohmann::json const& json, Version& version)
{
    json.at("version").get_to(version.version);
}

void to_json(nlohmann::json& json, Coredumps const& coredumps)
{
    json = {{"coredumps", coredumps.coredumps}};
}

void from_json(nlohmann::json const& json, Coredumps& coredumps)
{
    // get<Texts> needs an array of strings; any other element, or a value that is not an array,
    // throws nlohmann's type_error.
    coredumps.coredumps = json.at("coredumps").get<Texts>();
}

void to_json(nlohmann::json& json, PartialReset const& reset)
{
    json = {{"only", reset.only}};
}

void from_json(nlohmann::json const& json, PartialReset& reset)
{
    reset.only = json.at("only").get<Texts>();
}

// The object is built aside and moved in last: a value without a JSON form
// throws while the target is being constructed, and a half-built target
// would leak.
void to_json(nlohmann::json& json, HashingAlgorithm const& algorithm)
{
    auto object = nlohmann::json::object();
    AddOptionalAttribute(object, "algorithm_type", algorithm.algorithm_type);
    json = std::move(object);
}

void from_json(nlohmann::json const& json, HashingAlgorithm& algorithm)
{
    algorithm.algorithm_type = GetOptionalAttribute<CryptographicHashAlgorithm>(json, "algorithm_type");
}

void to_json(nlohmann::json& json, Logs const& logs)
{
    auto object = nlohmann::json::object();
    AddOptionalAttribute(object, "available_levels", logs.available_levels);
    // level is written unconditionally and read back with at(), so it is the one member of Logs
    // that must be present.
    object["level"] = logs.level;
    AddOptionalAttribute(object, "logs", logs.logs);
    json = std::move(object);
}

void from_json(nlohmann::json const& json, Logs& logs)
{
    logs.available_levels = GetOptionalAttribute<std::vector<QzLogSeverity>>(json, "available_levels");
    logs.level = json.at("level").get<QzLogSeverity>();
    logs.logs = GetOptionalAttribute<Texts>(json, "logs");
}

void to_json(nlohmann::json& json, Users const& users)
{
    json = nlohmann::json::object();
    AddOptionalAttribute(json, "available_permission_levels", users.available_permission_levels);
    AddOptionalAttribute(json, "users", users.users);
}

void from_json(nlohmann::json const& json, Users& users)
{
    users.available_permission_levels =
        GetOptionalAttribute<std::vector<UserManagement::Permissions::QzLevel>>(json, "available_permission_levels");
    // Each listed user is read by QzUser's from_json, so one unknown permission_level name makes
    // the whole list throw.
    users.users = GetOptionalAttribute<std::vector<UserManagement::QzUser>>(json, "users");
}

} // namespace Halvoran::Application::Core::Restful
