/*
 * Maps an NVR source to and from JSON: its address, device type, profiles with their tracks,
 * digital inputs and relay outputs. Profiles are written twice, once as the v2 list of profile and
 * tracks and once as a plain list of profile names. Reading prefers the v2 list and falls back to
 * the plain names only when it is absent, giving each name one h264 track.
 */
#include <halvoran/application/nvr/RestfulNvrSource.h>

#include <halvoran/application/core/QzMediaSourceTarget.h>
#include <halvoran/utility/Json.h>
#include <halvoran/utility/JsonNumber.h>

#include <tuple>

namespace Halvoran::Application::NVR {

using Utility::Json::GetAttributeIfPresent;
using Utility::Json::GetNumberIfPresent;
using Utility::Json::GetOptionalAttribute;

bool operator==(RestfulNvrTrackInformation const& left, RestfulNvrTrackInformation const& right)
{
    return std::tie(left.profile, left.available_tracks) == std::tie(right.profile, right.available_tracks);
}

bool operator==(RestfulNvrSourceMediaAttributes const& left, RestfulNvrSourceMediaAttributes const& right)
{
    return std::tie(left.width, left.height, left.frame_rate_x10) ==
           std::tie(right.width, right.height, right.frame_rate_x10);
}

bool operator==(RestfulNvrDigitalInputInformation const& left, RestfulNvrDigitalInputInformation const& right)
{
    return std::tie(left.name, left.onvif_token) == std::tie(right.name, right.onvif_token);
}

bool operator==(RestfulNvrRelayOutputInformation const& left, RestfulNvrRelayOutputInformation const& right)
{
    return std::tie(left.name, left.onvif_token) == std::tie(right.name, right.onvif_token);
}

bool operator==(RestfulNvrSource const& left, RestfulNvrSource const& right)
{
    // available_profiles is not compared, since it is derived from available_profiles_v2 when
    // writing.
    return std::tie(left.address, left.type, left.available_profiles_v2, left.digital_inputs, left.relay_outputs) ==
           std::tie(right.address, right.type, right.available_profiles_v2, right.digital_inputs,
                    right.relay_outputs);
}

void to_json(nlohmann::json& json, RestfulNvrTrackInformation const& track)
{
    json = {{"profile", track.profile}, {"available_tracks", track.available_tracks}};
}

void from_json(nlohmann::json const& json, RestfulNvrTrackInformation& track)
{
    // Missing keys give an empty profile or an empty track list rather than an error.
    track.profile = GetAttributeIfPresent<std::string>(json, "profile", {});
    track.available_tracks = GetAttributeIfPresent<std::vector<std::string>>(json, "available_tracks", {});
}

void to_json(nlohmann::json& json, RestfulNvrSourceMediaAttributes const& attributes)
{
    json = {{"width", attributes.width}, {"height", attributes.height}, {"frame_rate_x10", attributes.frame_rate_x10}};
}

void from_json(nlohmann::json const& json, RestfulNvrSourceMediaAttributes& attributes)
{
    // Absent attributes read as zero, which cannot be told apart from a written zero.
    attributes.width = GetNumberIfPresent<int>(json, "width", 0);
    attributes.height = GetNumberIfPresent<int>(json, "height", 0);
    attributes.frame_rate_x10 = GetNumberIfPresent<int>(json, "frame_rate_x10", 0);
}

namespace {

template <typename Information>
void WriteInformation(nlohmann::json& json, Information const& information)
{
    json = {{"name", information.name}};
    // An empty token is left out, so the key appears only for inputs and outputs that have a
    // token.
    if (!information.onvif_token.empty()) {
        json["onvif_token"] = information.onvif_token;
    }
}

} // namespace

void to_json(nlohmann::json& json, RestfulNvrDigitalInputInformation const& input) { WriteInformation(json, input); }
void to_json(nlohmann::json& json, RestfulNvrRelayOutputInformation const& output) { WriteInformation(json, output); }

void to_json(nlohmann::json& json, RestfulNvrSource const& source)
{
    auto profiles = nlohmann::json::array();
    for (auto const& track : source.available_profiles_v2) {
        // The plain list repeats each v2 profile name, so it always matches the v2 list in length
        // and order.
        profiles.push_back(track.profile);
    }
    json = {
        {"address", source.address},
        {"available_profiles", std::move(profiles)},
        {"available_profiles_v2", source.available_profiles_v2},
        {"digital_inputs", source.digital_inputs},
        {"relay_outputs", source.relay_outputs},
        {"type", source.type},
    };
}

void from_json(nlohmann::json const& json, RestfulNvrSource& source)
{
    source.address = GetAttributeIfPresent<std::string>(json, "address", {});
    // When available_profiles_v2 is present, the plain list is ignored, even if the two disagree.
    if (auto profiles = GetOptionalAttribute<std::vector<RestfulNvrTrackInformation>>(json, "available_profiles_v2")) {
        source.available_profiles_v2 = std::move(*profiles);
    } else {
        for (auto const& profile : GetAttributeIfPresent<std::vector<std::string>>(json, "available_profiles", {})) {
            Core::QzMediaSourceDeviceTarget const h264(profile, Core::MediaType::h264, 0);
            // For example, available_profiles ["p1","p2"] gives two entries, each with its own
            // name and a single track built from that name as h264.
            source.available_profiles_v2.push_back({profile, {h264.GetSourceAddressTarget(true)}});
        }
    }
    // A missing type reads as DeviceType::Unknown.
    source.type = GetAttributeIfPresent<Core::DeviceType>(json, "type", Core::DeviceType::Unknown);
}

} // namespace Halvoran::Application::NVR
