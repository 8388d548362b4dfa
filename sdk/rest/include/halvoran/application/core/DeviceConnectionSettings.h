// How the recorder talks to a device: media encryption, ONVIF
// authentication and the RTSP transport, with their JSON texts. Only the
// encryption reader rejects an unlisted value; the other two fall back to
// All and RtspTcp. Stateless.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>

namespace Halvoran::Application::Core {

namespace Device {

enum class EncryptionConfiguration : std::int32_t {
    Disabled = 0,
    Required = 1,
};

enum class OnvifAuthConfiguration : std::int32_t {
    All = 0,
    Digest = 1,
    UserTokenProfile = 2,
};

// "Required" for Required, "Disabled" for every other value.
void to_json(nlohmann::json& json, EncryptionConfiguration const& value);
// "Required", "Disabled" or null (Disabled); anything else throws
// std::runtime_error "invalid encryption configuration attribute: " and the
// compact JSON text, leaving the target alone.
void from_json(nlohmann::json const& json, EncryptionConfiguration& value);
// "All", "Digest", "UserTokenProfile"; another value leaves the JSON as it was.
void to_json(nlohmann::json& json, OnvifAuthConfiguration const& value);
// "Digest" and "UserTokenProfile"; everything else is All. Never fails.
void from_json(nlohmann::json const& json, OnvifAuthConfiguration& value);

} // namespace Device

enum class RtspProtocol : std::int32_t {
    RtspUdp = 0,
    RtspTcp = 1,
    RtspMulticast = 2,
    RtspHttp = 3,
};

// The enumerator's name; another value leaves the JSON as it was.
void to_json(nlohmann::json& json, RtspProtocol const& value);
// The four names; everything else is RtspTcp. Never fails.
void from_json(nlohmann::json const& json, RtspProtocol& value);

} // namespace Halvoran::Application::Core
