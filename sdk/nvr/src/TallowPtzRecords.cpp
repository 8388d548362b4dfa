/*
 * JSON writers and readers for PTZ requests, PTZ status, and live channel and track records, built
 * on the PtzVector to_json/from_json pair through two local helpers. Vector members are always
 * written from a fresh JSON value and parsed into a default-constructed PtzVector, so nothing
 * already in the destination mixes in. The optional speed and duration are written only when set
 * and read only when their key is present. When the key is missing, the destination's optional
 * keeps its earlier value. Several writers set keys one at a time on the existing JSON, and
 * several readers assign members as they go, so a failure partway through leaves the earlier
 * members already updated.
 */
#include <halvoran/modules/tallow/TallowPtzRecords.h>

#include "TallowJson.h"

#include <halvoran/utility/JsonNumber.h>

#include <utility>

namespace Halvoran::Modules::Tallow {

using namespace detail;

namespace {

// What the vector writer makes of a fresh value: null without components.
nlohmann::json VectorJson(PtzVector const& vector)
{
    nlohmann::json json;
    to_json(json, vector);
    return json;
}

// A fresh vector, so components absent from the JSON end up unset.
PtzVector ReadVector(nlohmann::json const& json)
{
    PtzVector vector;
    from_json(json, vector);
    return vector;
}

void SetSpeed(nlohmann::json& json, std::optional<PtzVector> const& speed)
{
    // A disengaged speed writes no key at all rather than null, and ReadSpeed mirrors this by
    // checking only whether the key is present.
    if (speed) {
        json["speed"] = VectorJson(*speed);
    }
}

void ReadSpeed(nlohmann::json const& json, std::optional<PtzVector>& speed)
{
    // Presence alone decides here: a "speed": null member is still passed to the vector reader,
    // and the outcome depends on how that reader handles null.
    if (auto const member = json.find("speed"); member != json.end()) {
        speed = ReadVector(*member);
    }
}

} // namespace

void to_json(nlohmann::json& json, TallowChannelRequest const& value)
{
    // Brace assignment replaces the whole target, so earlier keys are dropped.
    json = {{"request_id", value.request_id}, {"target_id", value.target_id}, {"source_id", value.source_id}};
}

void from_json(nlohmann::json const& json, TallowChannelRequest& value)
{
    // All three strings are required. Reading into a local copy keeps value unchanged if any one
    // of them is missing.
    TallowChannelRequest read;
    read.request_id = ReadString(json, "request_id");
    read.target_id = ReadString(json, "target_id");
    read.source_id = ReadString(json, "source_id");
    value = std::move(read);
}

void to_json(nlohmann::json& json, TallowDeviceRequest const& value) { json = {{"id", value.id}}; }

void from_json(nlohmann::json const& json, TallowDeviceRequest& value) { value.id = ReadString(json, "id"); }

void to_json(nlohmann::json& json, TallowPtzStatus const& value)
{
    json = {{"is_zooming", value.is_zooming},
            {"is_pan_tilting", value.is_pan_tilting},
            {"position", VectorJson(value.position)}};
}

void from_json(nlohmann::json const& json, TallowPtzStatus& value)
{
    TallowPtzStatus read;
    read.is_zooming = ReadBool(json, "is_zooming");
    read.is_pan_tilting = ReadBool(json, "is_pan_tilting");
    // at() makes the position key itself required, even though components inside it may be absent.
    read.position = ReadVector(json.at("position"));
    // Here the record is copied instead of moved, but the guarantee is the same: value changes
    // only after all three reads succeed.
    value = read;
}

void to_json(nlohmann::json& json, TallowPtzStopRequest const& value)
{
    // Keys are set on the existing JSON, so other keys already there survive. A null target
    // becomes an object, and an array target makes operator[] throw type_error.
    json["profile_token"] = value.profile_token;
    json["stop_pan_tilt"] = value.stop_pan_tilt;
    json["stop_zoom"] = value.stop_zoom;
}

void from_json(nlohmann::json const& json, TallowPtzStopRequest& value)
{
    // Members are assigned directly. If stop_zoom is missing, profile_token and stop_pan_tilt
    // already hold the new values when the exception leaves.
    value.profile_token = ReadString(json, "profile_token");
    value.stop_pan_tilt = ReadBool(json, "stop_pan_tilt");
    value.stop_zoom = ReadBool(json, "stop_zoom");
}

void to_json(nlohmann::json& json, TallowPtzAbsoluteMoveRequest const& value)
{
    json["profile_token"] = value.profile_token;
    json["position"] = VectorJson(value.position);
    SetSpeed(json, value.speed);
}

void from_json(nlohmann::json const& json, TallowPtzAbsoluteMoveRequest& value)
{
    value.profile_token = ReadString(json, "profile_token");
    value.position = ReadVector(json.at("position"));
    // A request without speed leaves value.speed as it was, so a reused request object keeps its
    // previous speed.
    ReadSpeed(json, value.speed);
}

void to_json(nlohmann::json& json, TallowPtzRelativeMoveRequest const& value)
{
    json["profile_token"] = value.profile_token;
    json["translation"] = VectorJson(value.translation);
    SetSpeed(json, value.speed);
}

void from_json(nlohmann::json const& json, TallowPtzRelativeMoveRequest& value)
{
    value.profile_token = ReadString(json, "profile_token");
    value.translation = ReadVector(json.at("translation"));
    ReadSpeed(json, value.speed);
}

void to_json(nlohmann::json& json, TallowPtzContinuousMoveRequest const& value)
{
    json["profile_token"] = value.profile_token;
    json["velocity"] = VectorJson(value.velocity);
    if (value.duration_ns) {
        // The count is cast explicitly to int64 so the JSON number has a fixed signed 64-bit type.
        json["duration_ns"] = static_cast<std::int64_t>(value.duration_ns->count());
    }
}

void from_json(nlohmann::json const& json, TallowPtzContinuousMoveRequest& value)
{
    value.profile_token = ReadString(json, "profile_token");
    value.velocity = ReadVector(json.at("velocity"));
    // An absent duration_ns leaves value.duration_ns untouched instead of clearing it.
    if (auto const member = json.find("duration_ns"); member != json.end()) {
        // Read unsigned and kept bit for bit, so negative counts come back.
        value.duration_ns = std::chrono::nanoseconds(static_cast<std::int64_t>(Utility::Json::GetNumber<std::uint64_t>(*member)));
    }
}

void to_json(nlohmann::json& json, TallowLiveTrack const& value)
{
    json["id"] = value.id;
    json["width"] = value.width;
    json["height"] = value.height;
    json["frameratex10"] = value.frameratex10;
}

void from_json(nlohmann::json const& json, TallowLiveTrack& value)
{
    TallowLiveTrack read;
    read.id = ReadString(json, "id");
    // width, height and frameratex10 use the signed 32-bit reader.
    read.width = ReadSigned32(json, "width");
    read.height = ReadSigned32(json, "height");
    read.frameratex10 = ReadSigned32(json, "frameratex10");
    value = std::move(read);
}

void to_json(nlohmann::json& json, TallowLiveChannel const& value)
{
    // The tracks are collected first and the three keys are set afterwards. An empty track list
    // writes an empty array; the key is never omitted.
    auto tracks = nlohmann::json::array();
    for (auto const& track : value.tracks) {
        nlohmann::json element;
        to_json(element, track);
        tracks.push_back(std::move(element));
    }
    json["id"] = value.id;
    json["ptz_supported"] = value.ptz_supported;
    json["tracks"] = std::move(tracks);
}

void from_json(nlohmann::json const& json, TallowLiveChannel& value)
{
    TallowLiveChannel read;
    read.id = ReadString(json, "id");
    read.ptz_supported = ReadBool(json, "ptz_supported");
    // get<std::vector<TallowLiveTrack>> runs the track reader above on each element. A non-array
    // value or any bad element aborts the whole read, and because the read goes into a local copy,
    // value stays unchanged.
    read.tracks = json.at("tracks").get<std::vector<TallowLiveTrack>>();
    value = std::move(read);
}

} // namespace Halvoran::Modules::Tallow
