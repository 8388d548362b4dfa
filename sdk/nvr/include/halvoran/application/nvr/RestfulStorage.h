// The JSON models in which the recorder reports its recording storage: each
// disk, the list of disks and the array as a whole, and the converters that
// fill them from the storage engine. Times are milliseconds since
// 1970-01-01 00:00:00 UTC.
//
// Plain values; the converters keep no state. Readers take only the keys
// they name, and a member read before a failing key keeps its new value.
#pragma once

#include <halvoran/application/core/storage/IStorageArray.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Halvoran::Application::NVR {

enum class RestfulDiskReadOnlyState : std::int32_t {
    unknown = 0,
    ReadOnly = 1,
    ReadWrite = 2,
};

enum class RestfulArrayRecordingStatus : std::int32_t {
    unknown = 0,
    idle = 1,
    recording = 2,
};

// Every member is empty when the storage engine gave no value.
struct RestfulDisk {
    std::optional<std::int32_t> slot;
    std::optional<std::uint64_t> local_recording_start_time_ms_from_epoch;
    std::optional<std::uint64_t> local_recording_end_time_ms_from_epoch;
    std::optional<std::uint64_t> recording_start_time_ms_from_epoch;
    std::optional<std::uint64_t> recording_end_time_ms_from_epoch;
    std::optional<std::uint64_t> size_in_bytes;
    std::optional<std::uint64_t> used_size_in_bytes;
    std::optional<std::uint64_t> write_position_in_bytes;
    std::optional<double> percent_used;
    std::optional<std::string> physical_state;
    std::optional<std::string> action_state;
    std::optional<RestfulDiskReadOnlyState> read_only_state;
    std::optional<std::uint64_t> usable_size_in_bytes;
    std::optional<std::uint64_t> total_size_in_bytes;
};

struct RestfulDisks {
    std::vector<RestfulDisk> disks;
};

struct RestfulArray {
    std::optional<std::uint64_t> local_recording_start_time_ms_from_epoch;
    std::optional<std::uint64_t> local_recording_end_time_ms_from_epoch;
    std::optional<std::uint64_t> recording_start_time_ms_from_epoch;
    std::optional<std::uint64_t> recording_end_time_ms_from_epoch;
    RestfulArrayRecordingStatus array_recording_status = RestfulArrayRecordingStatus::unknown;
    std::uint64_t array_size_in_bytes = 0;
    double array_percent_used = 0.0;
    std::int32_t array_data_rate_bytes_per_second = 0;
    std::vector<std::int32_t> array_recording_units;
    std::uint64_t usable_array_size_in_bytes = 0;
    std::uint64_t total_array_size_in_bytes = 0;
};

// "unknown", "ReadOnly", "ReadWrite"; another text throws std::runtime_error
// "Not a valid read only state".
void to_json(nlohmann::json& json, RestfulDiskReadOnlyState const& state);
void from_json(nlohmann::json const& json, RestfulDiskReadOnlyState& state);
// "unknown", "idle", "recording"; another text throws std::runtime_error
// "Not a valid RestfulArrayRecordingStatus".
void to_json(nlohmann::json& json, RestfulArrayRecordingStatus const& status);
void from_json(nlohmann::json const& json, RestfulArrayRecordingStatus& status);
// Writes the members that hold a value. Reads only "read_only_state" and the
// two local recording times.
void to_json(nlohmann::json& json, RestfulDisk const& disk);
void from_json(nlohmann::json const& json, RestfulDisk& disk);
// {"disks": [...]}; the key is required on reading.
void to_json(nlohmann::json& json, RestfulDisks const& disks);
void from_json(nlohmann::json const& json, RestfulDisks& disks);
// The four times are optional; every other key is required on reading.
void to_json(nlohmann::json& json, RestfulArray const& array);
void from_json(nlohmann::json const& json, RestfulArray& array);

// One disk from its summary.
RestfulDisk AsJsonType(unsigned long slot, Core::StorageSummary summary);
// Compact JSON text of the disk at the slot; a slot outside the array's
// disks throws std::out_of_range.
std::string DiskToJson(std::shared_ptr<Core::IStorageArray> array, int slot);
std::string DisksToJson(std::shared_ptr<Core::IStorageArray> array);
// Earliest starts and latest ends over the disks, summed sizes, the share
// used of the usable size (0 when the array has no total or no usable
// size), and the recording status from the data rate.
std::string ArrayToJson(std::shared_ptr<Core::IStorageArray> array);

} // namespace Halvoran::Application::NVR
