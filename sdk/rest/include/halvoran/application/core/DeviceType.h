// DeviceType: the kind of a device the recorder talks to, with its name text
// (its only text and JSON form). Stateless.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Halvoran::Application::Core {

enum class DeviceType : std::int32_t {
    Unknown = 0,
    Onvif = 1,
    Axis = 2,
    Samsung = 3,
    HikVision = 4,
    RTSP = 5,
    BasaltNVR = 6,
    SendProxy = 7,
    ReceiveProxy = 8,
    SDK = 9,
};

// The name, or "Unknown" for a value outside the table.
std::string DeviceTypeToString(DeviceType const& type);
// Exact, case-sensitive match of the whole text; anything else is Unknown.
DeviceType DeviceTypeFromString(std::string const& text);

void to_json(nlohmann::json& json, DeviceType const& type);
// Needs a JSON string (the JSON library's type error 302 otherwise).
void from_json(nlohmann::json const& json, DeviceType& type);

} // namespace Halvoran::Application::Core
