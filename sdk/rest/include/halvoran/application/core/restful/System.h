// System: the identity and build values of the unit and its SSH switch.
// Texts are carried unchanged; nothing here reads or changes the host.
#pragma once

#include <halvoran/application/core/restful/GetValue.h>

#include <nlohmann/json_fwd.hpp>

#include <iosfwd>
#include <optional>
#include <string>
#include <tuple>

namespace Halvoran::Application::Core::Restful {

struct System {
    std::optional<std::string> ci_build_ref{};
    std::optional<std::string> firmware_version{};
    std::optional<std::string> nvr_version{};
    std::optional<std::string> serial_number{};
    std::optional<bool> ssh_enabled{};
};

inline auto as_tuple(System const& system)
{
    return std::make_tuple(system.ci_build_ref, system.firmware_version, system.nvr_version, system.serial_number,
                           system.ssh_enabled);
}

bool operator==(System const& a, System const& b);
bool operator!=(System const& a, System const& b);
// System(ci_build_ref = ..., ..., ssh_enabled = true|false)
std::ostream& operator<<(std::ostream& stream, System const& system);
void to_json(nlohmann::json& json, System const& system);
void from_json(nlohmann::json const& json, System& system);

} // namespace Halvoran::Application::Core::Restful
