// Names of one digital input or relay output of a device: the target parts
// module / device / identifier, written with "/" between them.
//
// Plain values without shared state. The accessors look at parts by
// position only, so an identifier that itself holds "/" comes back in
// pieces. Equality is the base's part-wise equality; ordering compares the
// joined texts.
#pragma once

#include <halvoran/application/core/QzTarget.h>

#include <nlohmann/json.hpp>

#include <iosfwd>
#include <string>

namespace Halvoran::Application::DeviceIO {

class DigitalInputTarget : public Core::QzModuleTarget {
public:
    DigitalInputTarget() = default;
    // The text split at every "/".
    explicit DigitalInputTarget(std::string const& text);
    // The text "module/device/id", split as above.
    DigitalInputTarget(std::string const& module, std::string const& device, std::string const& id);

    // Part 1, or "" when there is none.
    std::string const& GetDevice() const;
    // Part 2, or "" when there is none.
    std::string const& GetDigitalInputId() const;
    // Module and device with "/" between them, always.
    std::string GetDeviceTarget() const;
};

class RelayOutputTarget : public Core::QzModuleTarget {
public:
    RelayOutputTarget() = default;
    explicit RelayOutputTarget(std::string const& text);
    RelayOutputTarget(std::string const& module, std::string const& device, std::string const& id);

    std::string const& GetDevice() const;
    std::string const& GetRelayOutputId() const;
    std::string GetDeviceTarget() const;
};

bool operator<(DigitalInputTarget const& left, DigitalInputTarget const& right);
bool operator<(RelayOutputTarget const& left, RelayOutputTarget const& right);

// DigitalInputTarget{m/d/1}
std::ostream& operator<<(std::ostream& stream, DigitalInputTarget const& target);
// RelayOutputTarget{m/d/1}
std::ostream& operator<<(std::ostream& stream, RelayOutputTarget const& target);

// A JSON string holding the text. Reading needs a string (the JSON
// library's type error 302 otherwise) and leaves the target alone on error.
void to_json(nlohmann::json& json, DigitalInputTarget const& target);
void from_json(nlohmann::json const& json, DigitalInputTarget& target);
void to_json(nlohmann::json& json, RelayOutputTarget const& target);
void from_json(nlohmann::json const& json, RelayOutputTarget& target);

} // namespace Halvoran::Application::DeviceIO
