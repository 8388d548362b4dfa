/*
 * Reports a storage array and its disks as JSON text, and reads the same shapes back. AsJsonType
 * turns each disk summary from IStorageArray into a RestfulDisk, splitting the numeric disk state
 * into physical and action texts and turning times into milliseconds from the epoch. ArrayToJson
 * folds every summary into one RestfulArray, taking the earliest starts, the latest ends and the
 * summed sizes. It adds the data rate and recording units from one recording snapshot. Enum values
 * pass through two text tables that serve both writing and reading.
 */
#include <halvoran/application/nvr/RestfulStorage.h>

#include "EnumText.h"

#include <halvoran/application/core/DateTime.h>
#include <halvoran/utility/Json.h>
#include <halvoran/utility/JsonNumber.h>

#include <stdexcept>
#include <utility>

namespace Halvoran::Application::NVR {

using Utility::Json::AddOptionalAttribute;
using Utility::Json::GetNumber;
using Utility::Json::GetNumbers;
using Utility::Json::GetOptionalAttribute;
using Utility::Json::GetOptionalNumber;

namespace {

// Each table lists every enum value once. The same table drives writing, where values not listed
// fall back to unknown, and reading, where only an exact, case-sensitive match is accepted.
constexpr detail::EnumTexts<RestfulDiskReadOnlyState, 3> READ_ONLY_TEXTS{{
    {RestfulDiskReadOnlyState::unknown, "unknown"},
    {RestfulDiskReadOnlyState::ReadOnly, "ReadOnly"},
    {RestfulDiskReadOnlyState::ReadWrite, "ReadWrite"},
}};

constexpr detail::EnumTexts<RestfulArrayRecordingStatus, 3> STATUS_TEXTS{{
    {RestfulArrayRecordingStatus::unknown, "unknown"},
    {RestfulArrayRecordingStatus::idle, "idle"},
    {RestfulArrayRecordingStatus::recording, "recording"},
}};

// Throws runtime_error with the given message for any text not in the table; "readonly" fails, for
// example, because only "ReadOnly" matches. get<std::string> itself throws on a non-string value.
template <typename Enum, std::size_t N>
Enum ReadText(nlohmann::json const& json, detail::EnumTexts<Enum, N> const& texts, char const* error)
{
    auto const text = json.get<std::string>();
    for (auto const& [value, known] : texts) {
        if (text == known) {
            return value;
        }
    }
    throw std::runtime_error(error);
}

// StatesOf fills both pointers from string literals, so they stay valid after it returns.
struct DiskStates {
    char const* physical;
    char const* action;
};

DiskStates StatesOf(std::int32_t diskState, bool recording)
{
    // Maps the summary's disk state code to a physical and an action text. Only code 5 looks at
    // the recording flag: with recording it gives on and recording, without it on and idle. Any
    // code outside 1 to 11 gives unknown for both.
    switch (diskState) {
    case 1: return {"empty", "unknown"};
    case 2: return {"on", "removing"};
    case 3: return {"off", "off"};
    case 4: return {"off", "initialising"};
    case 5: return {"on", recording ? "recording" : "idle"};
    case 6: return {"on", "erasing"};
    case 7: return {"faulty", "removing"};
    case 8: return {"unknown", "removing"};
    case 9: return {"on", "unknown"};
    case 10: return {"standby", "idle"};
    case 11: return {"on", "loading"};
    default: return {"unknown", "unknown"};
    }
}

std::optional<std::uint64_t> Milliseconds(boost::posix_time::ptime const& time)
{
    // Not-a-date-time becomes nullopt so the key is omitted; any real time, even the epoch itself,
    // becomes a number.
    if (time.is_not_a_date_time()) {
        return std::nullopt;
    }
    return Core::DateTime::PosixTimeToEpochTime(time, Core::DateTime::QzTimeUnit::Milliseconds);
}

// A time takes part only when it is a date-time after the epoch.
void KeepEarliest(std::optional<std::uint64_t>& kept, boost::posix_time::ptime const& time)
{
    auto const value = Milliseconds(time);
    // For example, starts of 0, 5000 and 3000 ms skip the 0, keep 5000 after the second disk and
    // 3000 after the third; with no disks the value stays unset.
    if (value && *value != 0 && (!kept || *value <= *kept)) {
        kept = value;
    }
}

void KeepLatest(std::optional<std::uint64_t>& kept, boost::posix_time::ptime const& time)
{
    auto const value = Milliseconds(time);
    // Mirrors KeepEarliest: ends of 4000, 0 and 9000 ms keep 4000, skip the 0 and finish at 9000.
    if (value && *value != 0 && (!kept || *value >= *kept)) {
        kept = value;
    }
}

} // namespace

void to_json(nlohmann::json& json, RestfulDiskReadOnlyState const& state)
{
    // An enum value missing from the table is written as unknown instead of failing.
    json = detail::EnumTextOr(state, READ_ONLY_TEXTS, "unknown");
}

void from_json(nlohmann::json const& json, RestfulDiskReadOnlyState& state)
{
    state = ReadText(json, READ_ONLY_TEXTS, "Not a valid read only state");
}

void to_json(nlohmann::json& json, RestfulArrayRecordingStatus const& status)
{
    json = detail::EnumTextOr(status, STATUS_TEXTS, "unknown");
}

void from_json(nlohmann::json const& json, RestfulArrayRecordingStatus& status)
{
    status = ReadText(json, STATUS_TEXTS, "Not a valid RestfulArrayRecordingStatus");
}

void to_json(nlohmann::json& json, RestfulDisk const& disk)
{
    // Starts from an empty object, so a disk with no fields set still writes {} rather than null.
    json = nlohmann::json::object();
    AddOptionalAttribute(json, "slot", disk.slot);
    AddOptionalAttribute(json, "percent_used", disk.percent_used);
    AddOptionalAttribute(json, "size_in_bytes", disk.size_in_bytes);
    AddOptionalAttribute(json, "used_size_in_bytes", disk.used_size_in_bytes);
    AddOptionalAttribute(json, "physical_state", disk.physical_state);
    AddOptionalAttribute(json, "action_state", disk.action_state);
    AddOptionalAttribute(json, "read_only_state", disk.read_only_state);
    AddOptionalAttribute(json, "recording_start_time_ms_from_epoch", disk.recording_start_time_ms_from_epoch);
    AddOptionalAttribute(json, "recording_end_time_ms_from_epoch", disk.recording_end_time_ms_from_epoch);
    AddOptionalAttribute(json, "write_position_in_bytes", disk.write_position_in_bytes);
    AddOptionalAttribute(json, "usable_size_in_bytes", disk.usable_size_in_bytes);
    AddOptionalAttribute(json, "total_size_in_bytes", disk.total_size_in_bytes);
    AddOptionalAttribute(json, "local_recording_start_time_ms_from_epoch",
                         disk.local_recording_start_time_ms_from_epoch);
    AddOptionalAttribute(json, "local_recording_end_time_ms_from_epoch", disk.local_recording_end_time_ms_from_epoch);
}

void from_json(nlohmann::json const& json, RestfulDisk& disk)
{
    // Only the read-only state and the two local times are read; every other member keeps the
    // value it had.
    disk.read_only_state = GetOptionalAttribute<RestfulDiskReadOnlyState>(json, "read_only_state");
    disk.local_recording_start_time_ms_from_epoch =
        GetOptionalNumber<std::uint64_t>(json, "local_recording_start_time_ms_from_epoch");
    disk.local_recording_end_time_ms_from_epoch =
        GetOptionalNumber<std::uint64_t>(json, "local_recording_end_time_ms_from_epoch");
}

void to_json(nlohmann::json& json, RestfulDisks const& disks) { json = {{"disks", disks.disks}}; }

void from_json(nlohmann::json const& json, RestfulDisks& disks)
{
    disks.disks = json.at("disks").get<std::vector<RestfulDisk>>();
}

void to_json(nlohmann::json& json, RestfulArray const& array)
{
    json = {
        {"array_data_rate_bytes_per_second", array.array_data_rate_bytes_per_second},
        {"array_percent_used", array.array_percent_used},
        {"array_recording_status", array.array_recording_status},
        {"array_recording_units", array.array_recording_units},
        {"array_size_in_bytes", array.array_size_in_bytes},
        {"total_array_size_in_bytes", array.total_array_size_in_bytes},
        {"usable_array_size_in_bytes", array.usable_array_size_in_bytes},
    };
    // The four times are written only when set, while the size, rate, status and units keys above
    // are always present.
    AddOptionalAttribute(json, "recording_start_time_ms_from_epoch", array.recording_start_time_ms_from_epoch);
    AddOptionalAttribute(json, "recording_end_time_ms_from_epoch", array.recording_end_time_ms_from_epoch);
    AddOptionalAttribute(json, "local_recording_start_time_ms_from_epoch",
                         array.local_recording_start_time_ms_from_epoch);
    AddOptionalAttribute(json, "local_recording_end_time_ms_from_epoch", array.local_recording_end_time_ms_from_epoch);
}

void from_json(nlohmann::json const& json, RestfulArray& array)
{
    array.recording_start_time_ms_from_epoch =
        GetOptionalNumber<std::uint64_t>(json, "recording_start_time_ms_from_epoch");
    array.recording_end_time_ms_from_epoch = GetOptionalNumber<std::uint64_t>(json, "recording_end_time_ms_from_epoch");
    array.local_recording_start_time_ms_from_epoch =
        GetOptionalNumber<std::uint64_t>(json, "local_recording_start_time_ms_from_epoch");
    array.local_recording_end_time_ms_from_epoch =
        GetOptionalNumber<std::uint64_t>(json, "local_recording_end_time_ms_from_epoch");
    // These keys are required: at throws when any is missing, unlike the optional times read
    // above.
    array.array_percent_used = json.at("array_percent_used").get<double>();
    array.array_size_in_bytes = GetNumber<std::uint64_t>(json.at("array_size_in_bytes"));
    array.array_recording_status = json.at("array_recording_status").get<RestfulArrayRecordingStatus>();
    array.array_data_rate_bytes_per_second = GetNumber<int>(json.at("array_data_rate_bytes_per_second"));
    array.array_recording_units = GetNumbers<int>(json.at("array_recording_units"));
    array.usable_array_size_in_bytes = GetNumber<std::uint64_t>(json.at("usable_array_size_in_bytes"));
    array.total_array_size_in_bytes = GetNumber<std::uint64_t>(json.at("total_array_size_in_bytes"));
}

RestfulDisk AsJsonType(unsigned long slot, Core::StorageSummary summary)
{
    RestfulDisk disk;
    // The slot index narrows to int32; both callers pass the summary's position in
    // GetDiskSummaries.
    disk.slot = static_cast<std::int32_t>(slot);
    disk.recording_start_time_ms_from_epoch = Milliseconds(summary.recordingStart);
    disk.recording_end_time_ms_from_epoch = Milliseconds(summary.recordingEnd);
    disk.local_recording_start_time_ms_from_epoch = Milliseconds(summary.localRecordingStart);
    disk.local_recording_end_time_ms_from_epoch = Milliseconds(summary.localRecordingEnd);
    // size_in_bytes and usable_size_in_bytes both carry the usable size, and the total size is
    // reported separately.
    disk.size_in_bytes = summary.usableSizeInBytes;
    disk.usable_size_in_bytes = summary.usableSizeInBytes;
    disk.total_size_in_bytes = summary.totalSizeInBytes;
    disk.used_size_in_bytes = summary.usedSizeInBytes;
    disk.write_position_in_bytes = summary.writePositionInBytes;
    disk.percent_used = summary.percentUsed;
    auto const states = StatesOf(summary.diskState, summary.recording);
    disk.physical_state = states.physical;
    disk.action_state = states.action;
    // An unset read-only flag gives unknown, true gives ReadOnly and false gives ReadWrite.
    disk.read_only_state = !summary.readOnly ? RestfulDiskReadOnlyState::unknown
                           : *summary.readOnly ? RestfulDiskReadOnlyState::ReadOnly
                                               : RestfulDiskReadOnlyState::ReadWrite;
    return disk;
}

std::string DiskToJson(std::shared_ptr<Core::IStorageArray> array, int slot)
{
    auto summaries = array->GetDiskSummaries();
    // array must not be null. The negative check comes first, so the cast to size_t cannot turn -1
    // into a huge index; slot 2 with two disks, for example, throws "No disk in slot 2 of 2
    // disks".
    if (slot < 0 || static_cast<std::size_t>(slot) >= summaries.size()) {
        throw std::out_of_range("No disk in slot " + std::to_string(slot) + " of " +
                                std::to_string(summaries.size()) + " disks");
    }
    return nlohmann::json(AsJsonType(static_cast<unsigned long>(slot), std::move(summaries[slot]))).dump();
}

std::string DisksToJson(std::shared_ptr<Core::IStorageArray> array)
{
    auto summaries = array->GetDiskSummaries();
    RestfulDisks disks;
    disks.disks.reserve(summaries.size());
    for (std::size_t slot = 0; slot < summaries.size(); ++slot) {
        // Each disk's slot is its index in the summary list, so slots run from 0 to the count
        // minus one without gaps.
        disks.disks.push_back(AsJsonType(slot, std::move(summaries[slot])));
    }
    // An array with no disks gives {"disks":[]}.
    return nlohmann::json(disks).dump();
}

std::string ArrayToJson(std::shared_ptr<Core::IStorageArray> array)
{
    RestfulArray result;
    std::uint64_t usable = 0;
    std::uint64_t total = 0;
    std::uint64_t used = 0;
    // With no disks the times stay unset and all sums stay zero, which the share below turns into
    // 0.0.
    for (auto const& summary : array->GetDiskSummaries()) {
        KeepEarliest(result.recording_start_time_ms_from_epoch, summary.recordingStart);
        KeepEarliest(result.local_recording_start_time_ms_from_epoch, summary.localRecordingStart);
        KeepLatest(result.recording_end_time_ms_from_epoch, summary.recordingEnd);
        KeepLatest(result.local_recording_end_time_ms_from_epoch, summary.localRecordingEnd);
        usable += summary.usableSizeInBytes;
        total += summary.totalSizeInBytes;
        used += summary.usedSizeInBytes;
    }
    // An array without size uses nothing; one without usable size would
    // divide by zero, and JSON cannot carry the infinite share.
    result.array_percent_used =
        total == 0 || usable == 0 ? 0.0 : static_cast<double>(used) / static_cast<double>(usable) * 100.0;
    // One snapshot, so the rate and the units agree.
    auto recording = array->GetRecordingInformation();
    result.array_data_rate_bytes_per_second = recording.dataRateBytesPerSecond;
    result.array_recording_units = std::move(recording.recordingUnits);
    // Status comes from the data rate alone: any positive rate means recording, zero or less means
    // idle, and this path never yields unknown.
    result.array_recording_status = result.array_data_rate_bytes_per_second > 0 ? RestfulArrayRecordingStatus::recording
                                                                                 : RestfulArrayRecordingStatus::idle;
    // array_size_in_bytes repeats the usable sum; for example, usable 1000 and used 250 bytes give
    // an array_percent_used of 25.0.
    result.array_size_in_bytes = usable;
    result.usable_array_size_in_bytes = usable;
    result.total_array_size_in_bytes = total;
    return nlohmann::json(result).dump();
}

} // namespace Halvoran::Application::NVR
