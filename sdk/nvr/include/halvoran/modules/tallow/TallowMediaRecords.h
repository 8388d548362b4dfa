// Tallow media, timeline and playback-time records: the JSON bodies of
// requests and replies between a client and a recorder.
//
// Plain aggregates without validation. Writers replace the JSON value by a
// fresh object and leave empty optionals out; readers need every required
// key (the JSON library's errors otherwise), take null for an absent
// optional, accept any JSON number for numeric members, and change the
// target only when every key has been read.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace Halvoran::Modules::Tallow {

// The playback direction, as the recorder's media commands number it.
enum class TallowMediaDirection : std::int32_t {
    None = 0,
    Forward = 1,
    Backward = 2,
};

struct TallowMediaRequest {
    std::string sink_id;
    std::uint64_t frame_limit = 0;
};

struct TallowMediaGopRequest {
    std::string sink_id;
};

struct TallowMediaPauseRequest {
    bool pause = false;
};

struct TallowMediaSpeedRequest {
    std::uint32_t speed = 0;
};

struct TallowMediaDirectionRequest {
    TallowMediaDirection direction = TallowMediaDirection::None;
    std::string sink_id;
};

struct TallowMediaSeekRequest {
    std::uint64_t sync_source = 0;
    std::uint64_t seek_time_as_ns_since_epoch = 0;
    std::optional<std::string> sink_id;
};

struct TallowMediaPlayRequest {
    std::uint64_t sync_source = 0;
    std::string sink_id;
    std::optional<std::uint64_t> start_time_as_ns_since_epoch;
    std::optional<std::uint64_t> end_time_as_ns_since_epoch;
};

struct TallowMediaSessionRequest {
    std::string source_id;
    std::uint32_t media_type = 0;
    std::optional<std::string> sink_id;
};

struct TallowTimelineSessionRequest {
    std::string source_id;
    std::string sink_id;
};

struct TallowTimelineQueryComplete {
    std::string id;
};

struct TallowGetPlaybackChannelTimeRequest {
    std::string id;
};

struct TallowGetPlaybackChannelTimeResponse {
    std::uint64_t time_as_ns_since_epoch = 0;
};

void to_json(nlohmann::json& json, TallowMediaRequest const& value);
void from_json(nlohmann::json const& json, TallowMediaRequest& value);
void to_json(nlohmann::json& json, TallowMediaGopRequest const& value);
void from_json(nlohmann::json const& json, TallowMediaGopRequest& value);
void to_json(nlohmann::json& json, TallowMediaPauseRequest const& value);
void from_json(nlohmann::json const& json, TallowMediaPauseRequest& value);
void to_json(nlohmann::json& json, TallowMediaSpeedRequest const& value);
void from_json(nlohmann::json const& json, TallowMediaSpeedRequest& value);
void to_json(nlohmann::json& json, TallowMediaDirectionRequest const& value);
void from_json(nlohmann::json const& json, TallowMediaDirectionRequest& value);
void to_json(nlohmann::json& json, TallowMediaSeekRequest const& value);
void from_json(nlohmann::json const& json, TallowMediaSeekRequest& value);
void to_json(nlohmann::json& json, TallowMediaPlayRequest const& value);
void from_json(nlohmann::json const& json, TallowMediaPlayRequest& value);
void to_json(nlohmann::json& json, TallowMediaSessionRequest const& value);
void from_json(nlohmann::json const& json, TallowMediaSessionRequest& value);
void to_json(nlohmann::json& json, TallowTimelineSessionRequest const& value);
void from_json(nlohmann::json const& json, TallowTimelineSessionRequest& value);
void to_json(nlohmann::json& json, TallowTimelineQueryComplete const& value);
void from_json(nlohmann::json const& json, TallowTimelineQueryComplete& value);
void to_json(nlohmann::json& json, TallowGetPlaybackChannelTimeRequest const& value);
void from_json(nlohmann::json const& json, TallowGetPlaybackChannelTimeRequest& value);
void to_json(nlohmann::json& json, TallowGetPlaybackChannelTimeResponse const& value);
void from_json(nlohmann::json const& json, TallowGetPlaybackChannelTimeResponse& value);

} // namespace Halvoran::Modules::Tallow
