// The JSON models in which the recorder describes its media sources: a
// source (a device) with its address, kind, profiles and their tracks, its
// digital inputs and relay outputs, and a source's picture attributes.
//
// Plain values. Readers look keys up only in objects and treat an absent or
// null key as its default; a member read before a failing key keeps its new
// value, while a list changes only once its whole array has been read.
#pragma once

#include <halvoran/application/core/DeviceType.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Halvoran::Application::NVR {

struct RestfulNvrTrackInformation {
    // Device identifier and profile: the source address without media type
    // and index.
    std::string profile;
    // Source addresses with media type name and index.
    std::vector<std::string> available_tracks;
};

struct RestfulNvrSourceMediaAttributes {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t frame_rate_x10 = 0;
};

struct RestfulNvrDigitalInputInformation {
    std::string name;
    // Empty when there is no token; then not written.
    std::string onvif_token;
};

struct RestfulNvrRelayOutputInformation {
    std::string name;
    std::string onvif_token;
};

struct RestfulNvrSource {
    std::string address;
    Core::DeviceType type = Core::DeviceType::Unknown;
    std::vector<RestfulNvrTrackInformation> available_profiles_v2;
    std::vector<RestfulNvrDigitalInputInformation> digital_inputs;
    std::vector<RestfulNvrRelayOutputInformation> relay_outputs;
};

bool operator==(RestfulNvrTrackInformation const& left, RestfulNvrTrackInformation const& right);
bool operator==(RestfulNvrSourceMediaAttributes const& left, RestfulNvrSourceMediaAttributes const& right);
bool operator==(RestfulNvrDigitalInputInformation const& left, RestfulNvrDigitalInputInformation const& right);
bool operator==(RestfulNvrRelayOutputInformation const& left, RestfulNvrRelayOutputInformation const& right);
bool operator==(RestfulNvrSource const& left, RestfulNvrSource const& right);

// {"available_tracks", "profile"}
void to_json(nlohmann::json& json, RestfulNvrTrackInformation const& track);
void from_json(nlohmann::json const& json, RestfulNvrTrackInformation& track);
// {"frame_rate_x10", "height", "width"}; any number (a fraction cut off) or
// boolean reads.
void to_json(nlohmann::json& json, RestfulNvrSourceMediaAttributes const& attributes);
void from_json(nlohmann::json const& json, RestfulNvrSourceMediaAttributes& attributes);
// {"name"} plus "onvif_token" when it is not empty. Written only.
void to_json(nlohmann::json& json, RestfulNvrDigitalInputInformation const& input);
void to_json(nlohmann::json& json, RestfulNvrRelayOutputInformation const& output);
// Writes "available_profiles" (the profile texts, the older form) beside
// "available_profiles_v2". The reader takes "available_profiles" only when
// "available_profiles_v2" is absent or null, each text becoming a profile
// with the one track <profile>/h264/0, appended to the list; inputs and
// outputs are not read.
void to_json(nlohmann::json& json, RestfulNvrSource const& source);
void from_json(nlohmann::json const& json, RestfulNvrSource& source);

} // namespace Halvoran::Application::NVR
