/*
 * Carries one storage channel as JSON: its id, activity flag, tracks and four recording times in
 * milliseconds from the epoch. Channels are written singly as objects or as a list under the key
 * channels. AsJsonType fills one from StorageChannelInformation, converting each time and each
 * track's source address. ChannelToJson and ChannelsToJson dump one or many of them as text.
 */
#include <halvoran/application/nvr/RestfulChannel.h>

#include <halvoran/application/core/DateTime.h>
#include <halvoran/utility/Json.h>
#include <halvoran/utility/JsonNumber.h>

#include <tuple>
#include <utility>

namespace Halvoran::Application::NVR {

using Utility::Json::GetAttributeIfPresent;
using Utility::Json::GetNumberIfPresent;

// The four times come in the order local start, local end, start, end, and AsJsonType below must
// pass them in that order.
RestfulChannel::RestfulChannel(std::string id, std::uint64_t localRecordingStartTime,
                               std::uint64_t localRecordingEndTime, std::uint64_t recordingStartTime,
                               std::uint64_t recordingEndTime, std::vector<std::string> const& tracks, bool isActive)
    : id(std::move(id)), local_recording_start_time(localRecordingStartTime),
      local_recording_end_time(localRecordingEndTime), recording_start_time(recordingStartTime),
      recording_end_time(recordingEndTime), is_active(isActive), tracks(tracks)
{
}

bool operator==(RestfulChannel const& left, RestfulChannel const& right)
{
    // Ties every member, so two channels are equal only when all seven fields match, with tracks
    // in the same order.
    auto const members = [](RestfulChannel const& c) {
        return std::tie(c.id, c.local_recording_start_time, c.local_recording_end_time, c.recording_start_time,
                        c.recording_end_time, c.is_active, c.tracks);
    };
    return members(left) == members(right);
}

void to_json(nlohmann::json& json, RestfulChannel const& channel)
{
    // Keys are listed alphabetically, the order nlohmann's default map-based object type stores
    // them in anyway.
    json = {
        {"id", channel.id},
        {"is_active", channel.is_active},
        {"local_recording_end_time", channel.local_recording_end_time},
        {"local_recording_start_time", channel.local_recording_start_time},
        {"recording_end_time", channel.recording_end_time},
        {"recording_start_time", channel.recording_start_time},
        {"tracks", channel.tracks},
    };
}

void from_json(nlohmann::json const& json, RestfulChannel& channel)
{
    // Every key is optional: a missing one gives an empty id, a zero time, false or no tracks, so
    // a missing time reads the same as zero.
    channel.id = GetAttributeIfPresent<std::string>(json, "id", {});
    channel.recording_start_time = GetNumberIfPresent<std::uint64_t>(json, "recording_start_time", 0);
    channel.recording_end_time = GetNumberIfPresent<std::uint64_t>(json, "recording_end_time", 0);
    channel.is_active = GetAttributeIfPresent<bool>(json, "is_active", false);
    channel.tracks = GetAttributeIfPresent<std::vector<std::string>>(json, "tracks", {});
    channel.local_recording_start_time = GetNumberIfPresent<std::uint64_t>(json, "local_recording_start_time", 0);
    channel.local_recording_end_time = GetNumberIfPresent<std::uint64_t>(json, "local_recording_end_time", 0);
}

void to_json(nlohmann::json& json, RestfulChannels const& channels) { json = {{"channels", channels.channels}}; }

void from_json(nlohmann::json const& json, RestfulChannels& channels)
{
    channels.channels = GetAttributeIfPresent<std::vector<RestfulChannel>>(json, "channels", {});
}

RestfulChannel AsJsonType(std::shared_ptr<Core::StorageChannelInformation> information)
{
    using Core::DateTime::PosixTimeToEpochTime;
    constexpr auto ms = Core::DateTime::QzTimeUnit::Milliseconds;
    std::vector<std::string> tracks;
    // information must not be null; it is dereferenced directly.
    tracks.reserve(information->tracks.size());
    for (auto const& track : information->tracks) {
        tracks.push_back(track.GetSourceAddressTarget(true));
    }
    return RestfulChannel(information->channelId, PosixTimeToEpochTime(information->localRecordingStart, ms),
                          PosixTimeToEpochTime(information->localRecordingEnd, ms),
                          PosixTimeToEpochTime(information->recordingStart, ms),
                          PosixTimeToEpochTime(information->recordingEnd, ms), tracks, information->active);
}

std::string ChannelToJson(std::shared_ptr<Core::StorageChannelInformation> information)
{
    // A single channel is a bare object, unlike ChannelsToJson, which wraps the list under
    // channels.
    return nlohmann::json(AsJsonType(std::move(information))).dump();
}

std::string ChannelsToJson(std::vector<std::shared_ptr<Core::StorageChannelInformation>> const& informations)
{
    RestfulChannels channels;
    channels.channels.reserve(informations.size());
    for (auto const& information : informations) {
        channels.channels.push_back(AsJsonType(information));
    }
    // An empty input gives {"channels":[]}, not an empty string.
    return nlohmann::json(channels).dump();
}

} // namespace Halvoran::Application::NVR
