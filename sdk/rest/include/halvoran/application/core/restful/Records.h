// Small request and response bodies of the platform-settings interface:
// a message, a version, core dumps, a partial-reset request, the packet hash
// algorithm, the log settings and the user list. They have JSON forms only:
// no comparison and no printed form.
#pragma once

#include <halvoran/application/core/MediaType.h>
#include <halvoran/application/core/QzLogSeverity.h>
#include <halvoran/usermanagement/QzUser.h>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace Halvoran::Application::Core::Restful {

// {"message": text}, the body of the REST layer's error and information
// responses.
struct Message {
    std::string message{};
};

struct Version {
    std::string version{};
};

struct Coredumps {
    std::vector<std::string> coredumps{};
};

// The ids to which a partial reset is limited.
struct PartialReset {
    std::vector<std::string> only{};
};

struct HashingAlgorithm {
    std::optional<CryptographicHashAlgorithm> algorithm_type{};
};

struct Logs {
    std::optional<std::vector<QzLogSeverity>> available_levels{};
    QzLogSeverity level = QZLS_DEBUG;
    std::optional<std::vector<std::string>> logs{};
};

// Users are written without their passwords (see QzUser).
struct Users {
    std::optional<std::vector<UserManagement::Permissions::QzLevel>> available_permission_levels{};
    std::optional<std::vector<UserManagement::QzUser>> users{};
};

void to_json(nlohmann::json& json, Message const& message);
void from_json(nlohmann::json const& json, Message& message);
void to_json(nlohmann::json& json, Version const& version);
void from_json(nlohmann::json const& json, Version& version);
void to_json(nlohmann::json& json, Coredumps const& coredumps);
void from_json(nlohmann::json const& json, Coredumps& coredumps);
void to_json(nlohmann::json& json, PartialReset const& reset);
void from_json(nlohmann::json const& json, PartialReset& reset);
void to_json(nlohmann::json& json, HashingAlgorithm const& algorithm);
void from_json(nlohmann::json const& json, HashingAlgorithm& algorithm);
void to_json(nlohmann::json& json, Logs const& logs);
void from_json(nlohmann::json const& json, Logs& logs);
void to_json(nlohmann::json& json, Users const& users);
void from_json(nlohmann::json const& json, Users& users);

} // namespace Halvoran::Application::Core::Restful
