// The JSON models of the recorder's recorded channels, and the conversion
// from the storage engine's channel descriptions. Times are milliseconds
// since 1970-01-01 00:00:00 UTC.
//
// Plain values. Readers look keys up only in objects and treat an absent or
// null key as its default.
#pragma once

#include <halvoran/application/core/storage/StorageChannelInformation.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Halvoran::Application::NVR {

struct RestfulChannel {
    RestfulChannel() = default;
    // The track list comes before the flag.
    RestfulChannel(std::string id, std::uint64_t localRecordingStartTime, std::uint64_t localRecordingEndTime,
                   std::uint64_t recordingStartTime, std::uint64_t recordingEndTime,
                   std::vector<std::string> const& tracks, bool isActive);

    std::string id;
    std::uint64_t local_recording_start_time = 0;
    std::uint64_t local_recording_end_time = 0;
    std::uint64_t recording_start_time = 0;
    std::uint64_t recording_end_time = 0;
    bool is_active = false;
    std::vector<std::string> tracks;
};

struct RestfulChannels {
    std::vector<RestfulChannel> channels;
};

bool operator==(RestfulChannel const& left, RestfulChannel const& right);

void to_json(nlohmann::json& json, RestfulChannel const& channel);
void from_json(nlohmann::json const& json, RestfulChannel& channel);
// {"channels": [...]}
void to_json(nlohmann::json& json, RestfulChannels const& channels);
void from_json(nlohmann::json const& json, RestfulChannels& channels);

// Tracks become source addresses with media type and index; times become
// milliseconds (0 before the epoch, the largest count for not-a-date-time).
// The pointer must hold a description.
RestfulChannel AsJsonType(std::shared_ptr<Core::StorageChannelInformation> information);
// Compact JSON text of one channel, and of {"channels": [...]}.
std::string ChannelToJson(std::shared_ptr<Core::StorageChannelInformation> information);
std::string ChannelsToJson(std::vector<std::shared_ptr<Core::StorageChannelInformation>> const& informations);

} // namespace Halvoran::Application::NVR
