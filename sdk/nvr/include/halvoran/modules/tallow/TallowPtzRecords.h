// Tallow PTZ, device, channel and live-channel records: the JSON bodies of
// pan-tilt-zoom requests and status, device and channel requests, and the
// live channels a recorder offers with their tracks.
//
// Plain aggregates without validation. TallowChannelRequest,
// TallowDeviceRequest and TallowPtzStatus are written as a fresh object; the
// others set their keys on the JSON value (null becomes an object, other
// members stay), and leave an empty speed or duration out. Readers need
// every required key; an optional key that is present (even as null) is
// read, an absent one leaves the member alone. The PTZ requests store each
// member as it is read; the other records change only when every key has
// been read.
#pragma once

#include <halvoran/application/ptz/PtzVector.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Halvoran::Modules::Tallow {

using Application::Ptz::PtzVector;

struct TallowChannelRequest {
    std::string request_id;
    std::string target_id;
    std::string source_id;
};

struct TallowDeviceRequest {
    std::string id;
};

struct TallowPtzStatus {
    bool is_zooming = false;
    bool is_pan_tilting = false;
    PtzVector position;
};

struct TallowPtzStopRequest {
    std::string profile_token;
    bool stop_pan_tilt = false;
    bool stop_zoom = false;
};

struct TallowPtzAbsoluteMoveRequest {
    std::string profile_token;
    PtzVector position;
    std::optional<PtzVector> speed;
};

struct TallowPtzRelativeMoveRequest {
    std::string profile_token;
    PtzVector translation;
    std::optional<PtzVector> speed;
};

struct TallowPtzContinuousMoveRequest {
    std::string profile_token;
    PtzVector velocity;
    std::optional<std::chrono::nanoseconds> duration_ns;
};

struct TallowLiveTrack {
    std::string id;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t frameratex10 = 0;
};

struct TallowLiveChannel {
    std::string id;
    bool ptz_supported = false;
    std::vector<TallowLiveTrack> tracks;
};

void to_json(nlohmann::json& json, TallowChannelRequest const& value);
void from_json(nlohmann::json const& json, TallowChannelRequest& value);
void to_json(nlohmann::json& json, TallowDeviceRequest const& value);
void from_json(nlohmann::json const& json, TallowDeviceRequest& value);
// "position" is null when no component is set.
void to_json(nlohmann::json& json, TallowPtzStatus const& value);
void from_json(nlohmann::json const& json, TallowPtzStatus& value);
void to_json(nlohmann::json& json, TallowPtzStopRequest const& value);
void from_json(nlohmann::json const& json, TallowPtzStopRequest& value);
void to_json(nlohmann::json& json, TallowPtzAbsoluteMoveRequest const& value);
void from_json(nlohmann::json const& json, TallowPtzAbsoluteMoveRequest& value);
void to_json(nlohmann::json& json, TallowPtzRelativeMoveRequest const& value);
void from_json(nlohmann::json const& json, TallowPtzRelativeMoveRequest& value);
// The duration travels as its nanosecond count; every 64-bit count survives.
void to_json(nlohmann::json& json, TallowPtzContinuousMoveRequest const& value);
void from_json(nlohmann::json const& json, TallowPtzContinuousMoveRequest& value);
void to_json(nlohmann::json& json, TallowLiveTrack const& value);
void from_json(nlohmann::json const& json, TallowLiveTrack& value);
void to_json(nlohmann::json& json, TallowLiveChannel const& value);
void from_json(nlohmann::json const& json, TallowLiveChannel& value);

} // namespace Halvoran::Modules::Tallow
