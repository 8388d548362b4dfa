/*
 * Pairs of to_json/from_json functions that nlohmann::json finds by argument-dependent lookup,
 * turning each Tallow media and timeline request or response record into a JSON object and back.
 * Writers assign a brace-built object, which replaces whatever the target held, and add optional
 * members through AddOptionalAttribute. Readers with two or more members fill a local record and
 * move it into the target only at the end, so a throw from any read leaves the target untouched.
 * Single-member readers assign straight into the target, which gives the same result because the
 * read finishes before the assignment. Required keys go through the throwing readers from
 * TallowJson.h, and optional keys go through GetOptionalAttribute or GetOptionalNumber.
 */
#include <halvoran/modules/tallow/TallowMediaRecords.h>

#include "TallowJson.h"

#include <halvoran/utility/Json.h>
#include <halvoran/utility/JsonNumber.h>

#include <utility>

namespace Halvoran::Modules::Tallow {

using namespace detail;
using Utility::Json::AddOptionalAttribute;
using Utility::Json::GetOptionalAttribute;
using Utility::Json::GetOptionalNumber;

void to_json(nlohmann::json& json, TallowMediaRequest const& value)
{
    // Brace assignment discards any keys the target already had, unlike writers that set keys one
    // at a time with operator[].
    json = {{"sink_id", value.sink_id}, {"frame_limit", value.frame_limit}};
}

void from_json(nlohmann::json const& json, TallowMediaRequest& value)
{
    // A missing or badly typed frame_limit throws after sink_id has been read, but only the local
    // copy has changed by then, so value keeps its old contents.
    TallowMediaRequest read;
    read.sink_id = ReadString(json, "sink_id");
    read.frame_limit = ReadUnsigned64(json, "frame_limit");
    value = std::move(read);
}

void to_json(nlohmann::json& json, TallowMediaGopRequest const& value) { json = {{"sink_id", value.sink_id}}; }

// If ReadString throws, the assignment never runs and the old sink_id stays.
void from_json(nlohmann::json const& json, TallowMediaGopRequest& value) { value.sink_id = ReadString(json, "sink_id"); }

void to_json(nlohmann::json& json, TallowMediaPauseRequest const& value) { json = {{"pause", value.pause}}; }

void from_json(nlohmann::json const& json, TallowMediaPauseRequest& value) { value.pause = ReadBool(json, "pause"); }

void to_json(nlohmann::json& json, TallowMediaSpeedRequest const& value) { json = {{"speed", value.speed}}; }

void from_json(nlohmann::json const& json, TallowMediaSpeedRequest& value)
{
    // speed goes through the 32-bit unsigned reader, while times and sync sources use the 64-bit
    // one.
    value.speed = ReadUnsigned32(json, "speed");
}

void to_json(nlohmann::json& json, TallowMediaDirectionRequest const& value)
{
    // The enum goes out as a plain int32 and comes back through the 64-bit signed reader, which
    // narrows it to 32 bits.
    json = {{"direction", static_cast<std::int32_t>(value.direction)}, {"sink_id", value.sink_id}};
}

void from_json(nlohmann::json const& json, TallowMediaDirectionRequest& value)
{
    TallowMediaDirectionRequest read;
    // Nothing checks that the number read matches a named TallowMediaDirection before the cast.
    read.direction = static_cast<TallowMediaDirection>(ReadSigned32NotBoolean(json, "direction"));
    read.sink_id = ReadString(json, "sink_id");
    value = std::move(read);
}

void to_json(nlohmann::json& json, TallowMediaSeekRequest const& value)
{
    json = {{"sync_source", value.sync_source}, {"seek_time_as_ns_since_epoch", value.seek_time_as_ns_since_epoch}};
    // sink_id is written with AddOptionalAttribute and read with GetOptionalAttribute, so it is
    // optional on the wire, while sync_source and the seek time are required and throw when
    // absent.
    AddOptionalAttribute(json, "sink_id", value.sink_id);
}

void from_json(nlohmann::json const& json, TallowMediaSeekRequest& value)
{
    TallowMediaSeekRequest read;
    read.sync_source = ReadUnsigned64(json, "sync_source");
    read.seek_time_as_ns_since_epoch = ReadUnsigned64(json, "seek_time_as_ns_since_epoch");
    read.sink_id = GetOptionalAttribute<std::string>(json, "sink_id");
    value = std::move(read);
}

void to_json(nlohmann::json& json, TallowMediaPlayRequest const& value)
{
    json = {{"sync_source", value.sync_source}, {"sink_id", value.sink_id}};
    // The start and end times are independent optionals, so a play request may carry either one,
    // both, or neither.
    AddOptionalAttribute(json, "start_time_as_ns_since_epoch", value.start_time_as_ns_since_epoch);
    AddOptionalAttribute(json, "end_time_as_ns_since_epoch", value.end_time_as_ns_since_epoch);
}

void from_json(nlohmann::json const& json, TallowMediaPlayRequest& value)
{
    TallowMediaPlayRequest read;
    read.sync_source = ReadUnsigned64(json, "sync_source");
    read.sink_id = ReadString(json, "sink_id");
    // Optional times are read with the numeric helper rather than GetOptionalAttribute, which
    // matches the required 64-bit fields read through ReadUnsigned64.
    read.start_time_as_ns_since_epoch = GetOptionalNumber<std::uint64_t>(json, "start_time_as_ns_since_epoch");
    read.end_time_as_ns_since_epoch = GetOptionalNumber<std::uint64_t>(json, "end_time_as_ns_since_epoch");
    value = std::move(read);
}

void to_json(nlohmann::json& json, TallowMediaSessionRequest const& value)
{
    json = {{"source_id", value.source_id}, {"media_type", value.media_type}};
    AddOptionalAttribute(json, "sink_id", value.sink_id);
}

void from_json(nlohmann::json const& json, TallowMediaSessionRequest& value)
{
    TallowMediaSessionRequest read;
    read.source_id = ReadString(json, "source_id");
    // media_type uses the same 32-bit unsigned reader as speed.
    read.media_type = ReadUnsigned32(json, "media_type");
    read.sink_id = GetOptionalAttribute<std::string>(json, "sink_id");
    value = std::move(read);
}

void to_json(nlohmann::json& json, TallowTimelineSessionRequest const& value)
{
    json = {{"source_id", value.source_id}, {"sink_id", value.sink_id}};
}

void from_json(nlohmann::json const& json, TallowTimelineSessionRequest& value)
{
    TallowTimelineSessionRequest read;
    read.source_id = ReadString(json, "source_id");
    read.sink_id = ReadString(json, "sink_id");
    value = std::move(read);
}

void to_json(nlohmann::json& json, TallowTimelineQueryComplete const& value) { json = {{"id", value.id}}; }

void from_json(nlohmann::json const& json, TallowTimelineQueryComplete& value) { value.id = ReadString(json, "id"); }

void to_json(nlohmann::json& json, TallowGetPlaybackChannelTimeRequest const& value) { json = {{"id", value.id}}; }

void from_json(nlohmann::json const& json, TallowGetPlaybackChannelTimeRequest& value)
{
    value.id = ReadString(json, "id");
}

void to_json(nlohmann::json& json, TallowGetPlaybackChannelTimeResponse const& value)
{
    json = {{"time_as_ns_since_epoch", value.time_as_ns_since_epoch}};
}

void from_json(nlohmann::json const& json, TallowGetPlaybackChannelTimeResponse& value)
{
    // The response has a single required time. A missing key throws out_of_range and leaves the
    // old value.
    value.time_as_ns_since_epoch = ReadUnsigned64(json, "time_as_ns_since_epoch");
}

} // namespace Halvoran::Modules::Tallow
