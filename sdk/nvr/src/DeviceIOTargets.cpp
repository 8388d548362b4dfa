/*
 * Builds and reads the target texts of digital inputs and relay outputs, "module/device/id"
 * strings held by their QzModuleTarget base. Both types share the same helpers: the device and the
 * id are path parts 1 and 2, where JoinThree puts them, and the device target is the module joined
 * with part 1. Ordering, printing and JSON all go through GetTarget(0, 0), so two targets compare,
 * print and serialise by that one text.
 */
#include <halvoran/application/deviceio/DeviceIOTargets.h>

#include <fmt/format.h>

#include <ostream>
#include <vector>

namespace Halvoran::Application::DeviceIO {

namespace {

// It lives as long as the program, so a reference that PartOrEmpty returns for a missing part
// stays valid after the call.
std::string const EMPTY_STRING;

// An index past the end gives the empty text instead of throwing, so a target with too few parts
// yields an empty device or id rather than an error.
std::string const& PartOrEmpty(std::vector<std::string> const& parts, std::size_t index)
{
    return index < parts.size() ? parts[index] : EMPTY_STRING;
}

std::string JoinThree(std::string const& module, std::string const& device, std::string const& id)
{
    return fmt::format("{}/{}/{}", module, device, id);
}

// Only part 1 follows the module, so a target without that part gives the module followed by a
// bare "/".
std::string DeviceTargetOf(Core::QzModuleTarget const& target)
{
    return target.GetModule() + "/" + PartOrEmpty(target.PathParts(), 1);
}

} // namespace

DigitalInputTarget::DigitalInputTarget(std::string const& text) : QzModuleTarget(text) {}

DigitalInputTarget::DigitalInputTarget(std::string const& module, std::string const& device, std::string const& id)
    : QzModuleTarget(JoinThree(module, device, id))
{
}

std::string const& DigitalInputTarget::GetDevice() const { return PartOrEmpty(m_parts, 1); }
std::string const& DigitalInputTarget::GetDigitalInputId() const { return PartOrEmpty(m_parts, 2); }
std::string DigitalInputTarget::GetDeviceTarget() const { return DeviceTargetOf(*this); }

RelayOutputTarget::RelayOutputTarget(std::string const& text) : QzModuleTarget(text) {}

RelayOutputTarget::RelayOutputTarget(std::string const& module, std::string const& device, std::string const& id)
    : QzModuleTarget(JoinThree(module, device, id))
{
}

std::string const& RelayOutputTarget::GetDevice() const { return PartOrEmpty(m_parts, 1); }
std::string const& RelayOutputTarget::GetRelayOutputId() const { return PartOrEmpty(m_parts, 2); }
std::string RelayOutputTarget::GetDeviceTarget() const { return DeviceTargetOf(*this); }

bool operator<(DigitalInputTarget const& left, DigitalInputTarget const& right)
{
    return left.GetTarget(0, 0) < right.GetTarget(0, 0);
}

bool operator<(RelayOutputTarget const& left, RelayOutputTarget const& right)
{
    return left.GetTarget(0, 0) < right.GetTarget(0, 0);
}

std::ostream& operator<<(std::ostream& stream, DigitalInputTarget const& target)
{
    return stream << "DigitalInputTarget{" << target.GetTarget(0, 0) << '}';
}

std::ostream& operator<<(std::ostream& stream, RelayOutputTarget const& target)
{
    return stream << "RelayOutputTarget{" << target.GetTarget(0, 0) << '}';
}

void to_json(nlohmann::json& json, DigitalInputTarget const& target) { json = target.GetTarget(0, 0); }
void to_json(nlohmann::json& json, RelayOutputTarget const& target) { json = target.GetTarget(0, 0); }

void from_json(nlohmann::json const& json, DigitalInputTarget& target)
{
    // A JSON value that is not a string throws the library's type error, and target is left
    // untouched.
    target = DigitalInputTarget(json.get<std::string>());
}

void from_json(nlohmann::json const& json, RelayOutputTarget& target)
{
    target = RelayOutputTarget(json.get<std::string>());
}

} // namespace Halvoran::Application::DeviceIO
