/*
 * Gives the System record equality, a printed form and a JSON form. Equality compares the as_tuple
 * views of both records. The JSON functions write and read each optional member under the same
 * key, so to_json and from_json agree field for field.
 */
#include "halvoran/application/core/restful/System.h"

#include <halvoran/utility/Json.h>

#include <nlohmann/json.hpp>

#include <ostream>

namespace Halvoran::Application::Core::Restful {

using Utility::Json::AddOptionalAttribute;
using Utility::Json::GetOptionalAttribute;

bool operator==(System const& a, System const& b)
{
    return as_tuple(a) == as_tuple(b);
}

bool operator!=(System const& a, System const& b)
{
    return !(a == b);
}

std::ostream& operator<<(std::ostream& stream, System const& system)
{
    // An absent ssh_enabled prints as false, the same as an explicit false, so the printed form
    // cannot tell the two apart.
    return stream << "System(ci_build_ref = " << GetValue(system.ci_build_ref)
                  << ", firmware_version = " << GetValue(system.firmware_version)
                  << ", nvr_version = " << GetValue(system.nvr_version)
                  << ", serial_number = " << GetValue(system.serial_number)
                  << ", ssh_enabled = " << (system.ssh_enabled.value_or(false) ? "true" : "false") << ')';
}

void to_json(nlohmann::json& json, System const& system)
{
    // json is reset to an empty object first, so no keys from its earlier content survive.
    json = nlohmann::json::object();
    AddOptionalAttribute(json, "ci_build_ref", system.ci_build_ref);
    AddOptionalAttribute(json, "firmware_version", system.firmware_version);
    AddOptionalAttribute(json, "nvr_version", system.nvr_version);
    AddOptionalAttribute(json, "serial_number", system.serial_number);
    AddOptionalAttribute(json, "ssh_enabled", system.ssh_enabled);
}

void from_json(nlohmann::json const& json, System& system)
{
    system.ci_build_ref = GetOptionalAttribute<std::string>(json, "ci_build_ref");
    system.firmware_version = GetOptionalAttribute<std::string>(json, "firmware_version");
    system.nvr_version = GetOptionalAttribute<std::string>(json, "nvr_version");
    system.serial_number = GetOptionalAttribute<std::string>(json, "serial_number");
    system.ssh_enabled = GetOptionalAttribute<bool>(json, "ssh_enabled");
}

} // namespace Halvoran::Application::Core::Restful
