/*
 * Checks the JSON views of a storage array: single disks, the disk list, one disk by slot, and the
 * array totals. FixedArray stands in for IStorageArray and returns the same disk summaries and
 * recording information on every call, so each function under test sees only what its case sets.
 * Disk summaries become RestfulDisk values with text states and millisecond times. ArrayToJson
 * sums sizes over the disks and spans their recording times. The round trips show that the readers
 * require some keys and leave others unread.
 */
#include <halvoran/application/nvr/RestfulStorage.h>

#include <testing/MessageOf.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

namespace {

using namespace Halvoran::Application::NVR;
using Halvoran::Application::Core::IStorageArray;
using Halvoran::Application::Core::StorageArrayRecordingInformation;
using Halvoran::Application::Core::StorageSummary;
using testing_support::MessageOf;
using Json = nlohmann::json;
namespace pt = boost::posix_time;

// Builds a time the given number of milliseconds after the epoch, so the expected JSON values
// equal the argument.
pt::ptime AtMs(long ms) { return pt::from_time_t(0) + pt::milliseconds(ms); }

// Returns copies of the vectors given to the constructor; nothing changes them after construction.
class FixedArray : public IStorageArray {
public:
    FixedArray(std::vector<StorageSummary> disks, StorageArrayRecordingInformation recording)
        : disks_(std::move(disks)), recording_(std::move(recording))
    {
    }
    std::vector<StorageSummary> GetDiskSummaries() override { return disks_; }
    StorageArrayRecordingInformation GetRecordingInformation() override { return recording_; }

private:
    std::vector<StorageSummary> disks_;
    StorageArrayRecordingInformation recording_;
};

// Sets only the three size fields; every other summary field keeps its default.
StorageSummary Disk(std::uint64_t usable, std::uint64_t total, std::uint64_t used)
{
    StorageSummary summary;
    summary.usableSizeInBytes = usable;
    summary.totalSizeInBytes = total;
    summary.usedSizeInBytes = used;
    return summary;
}

TEST(RestfulDisk, StatesFollowTheDiskState)
{
    struct Case {
        std::int32_t state;
        bool recording;
        char const* physical;
        char const* action;
    } const cases[] = {
        {0, false, "unknown", "unknown"}, {1, false, "empty", "unknown"},  {2, false, "on", "removing"},
        {3, false, "off", "off"},         {4, false, "off", "initialising"}, {5, true, "on", "recording"},
        {5, false, "on", "idle"},         {6, false, "on", "erasing"},     {7, false, "faulty", "removing"},
        {8, false, "unknown", "removing"}, {9, false, "on", "unknown"},    {10, false, "standby", "idle"},
        {11, false, "on", "loading"},     {12, false, "unknown", "unknown"}, {-1, true, "unknown", "unknown"},
    };
    // Each row fixes the expected physical and action text for one disk state. Only state 5
    // depends on the recording flag, giving recording or idle. States 12 and -1 give unknown for
    // both texts even when recording is set.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.state);
        StorageSummary summary;
        summary.diskState = c.state;
        summary.recording = c.recording;
        // The slot argument does not affect the states, so 0 is used throughout.
        auto const disk = AsJsonType(0, summary);
        EXPECT_EQ(disk.physical_state, c.physical);
        EXPECT_EQ(disk.action_state, c.action);
    }
}

TEST(RestfulDisk, ConvertsASummary)
{
    StorageSummary summary = Disk(1000, 1200, 500);
    summary.recordingStart = AtMs(1);
    summary.recordingEnd = AtMs(9000);
    summary.localRecordingStart = AtMs(2);
    summary.localRecordingEnd = AtMs(8000);
    summary.writePositionInBytes = 77;
    summary.percentUsed = 50.0;
    summary.diskState = 5;
    summary.readOnly = false;
    // size_in_bytes repeats the usable size, 1000 here, and a readOnly of false becomes ReadWrite.
    Json const json = AsJsonType(3, summary);
    EXPECT_EQ(json.dump(),
              R"({"action_state":"idle","local_recording_end_time_ms_from_epoch":8000,)"
              R"("local_recording_start_time_ms_from_epoch":2,"percent_used":50.0,"physical_state":"on",)"
              R"("read_only_state":"ReadWrite","recording_end_time_ms_from_epoch":9000,)"
              R"("recording_start_time_ms_from_epoch":1,"size_in_bytes":1000,"slot":3,"total_size_in_bytes":1200,)"
              R"("usable_size_in_bytes":1000,"used_size_in_bytes":500,"write_position_in_bytes":77})");

    // Reading back restores the read-only state and the local times, but not the slot or the
    // recording start, which stay empty.
    auto const read = json.get<RestfulDisk>();
    EXPECT_EQ(read.read_only_state, RestfulDiskReadOnlyState::ReadWrite);
    EXPECT_EQ(read.local_recording_start_time_ms_from_epoch, 2u);
    EXPECT_EQ(read.local_recording_end_time_ms_from_epoch, 8000u);
    EXPECT_FALSE(read.slot.has_value());
    EXPECT_FALSE(read.recording_start_time_ms_from_epoch.has_value());

    // A start that is not a date is left out, and an unset readOnly gives the unknown state; true
    // gives ReadOnly.
    summary.recordingStart = pt::ptime(pt::not_a_date_time);
    summary.readOnly.reset();
    auto const partial = AsJsonType(0, summary);
    EXPECT_FALSE(partial.recording_start_time_ms_from_epoch.has_value());
    EXPECT_EQ(partial.read_only_state, RestfulDiskReadOnlyState::unknown);
    summary.readOnly = true;
    EXPECT_EQ(AsJsonType(0, summary).read_only_state, RestfulDiskReadOnlyState::ReadOnly);
    // A default disk writes an empty object, so every member left out by default is optional in
    // the output.
    EXPECT_EQ(Json(RestfulDisk()).dump(), "{}");
}

TEST(RestfulDisk, EnumerationTextsAreExact)
{
    // Enumeration texts are matched exactly, case included, and an unknown text throws a
    // runtime_error with a fixed message.
    EXPECT_EQ(MessageOf<std::runtime_error>([] { (void)Json("readonly").get<RestfulDiskReadOnlyState>(); }),
              "Not a valid read only state");
    EXPECT_EQ(MessageOf<std::runtime_error>([] { (void)Json("Idle").get<RestfulArrayRecordingStatus>(); }),
              "Not a valid RestfulArrayRecordingStatus");
    EXPECT_EQ(MessageOf<Json::type_error>([] { (void)Json(1).get<RestfulArrayRecordingStatus>(); }),
              "[json.exception.type_error.302] type must be string, but is number");
    // An enumeration value outside the named ones is written as unknown rather than failing.
    EXPECT_EQ(Json(static_cast<RestfulDiskReadOnlyState>(5)), Json("unknown"));
    // The disk list reader needs the disks key; an object without it throws out_of_range 403.
    EXPECT_EQ(MessageOf<Json::exception>([] { (void)Json::object().get<RestfulDisks>(); }),
              "[json.exception.out_of_range.403] key 'disks' not found");
}

TEST(RestfulDisk, DisksAndOneDiskBySlot)
{
    // Each disk's slot is its index in the summaries, so the second disk is slot 1.
    auto const array = std::make_shared<FixedArray>(std::vector{Disk(1, 2, 0), Disk(3, 4, 0)},
                                                    StorageArrayRecordingInformation{});
    auto const disks = Json::parse(DisksToJson(array));
    ASSERT_EQ(disks.at("disks").size(), 2u);
    EXPECT_EQ(disks["disks"][1]["slot"], 1);
    EXPECT_EQ(Json::parse(DiskToJson(array, 1))["usable_size_in_bytes"], 3);
    // A slot equal to the disk count, or a negative one, throws out_of_range naming both the slot
    // and the count.
    for (int slot : {2, -1}) {
        EXPECT_EQ(MessageOf<std::out_of_range>([&] { DiskToJson(array, slot); }),
                  "No disk in slot " + std::to_string(slot) + " of 2 disks");
    }
    auto const none = std::make_shared<FixedArray>(std::vector<StorageSummary>{}, StorageArrayRecordingInformation{});
    EXPECT_EQ(DisksToJson(none), R"({"disks":[]})");
}

TEST(RestfulArray, SumsSizesAndSpansTimes)
{
    auto first = Disk(1000, 1200, 500);
    auto second = Disk(3000, 3200, 1500);
    // The first disk's start lies before the epoch and is not used, so the array start is the
    // second disk's 5000, and the end is the later of 7000 and 6000.
    first.recordingStart = pt::ptime(boost::gregorian::date(1969, 1, 1));
    second.recordingStart = AtMs(5000);
    first.recordingEnd = AtMs(7000);
    second.recordingEnd = AtMs(6000);
    first.localRecordingEnd = AtMs(100);
    // Sizes add across disks: usable 1000 + 3000 = 4000, also written as array_size_in_bytes, and
    // total 1200 + 3200 = 4400. Percent used is 2000 used of 4000 usable, which is 50.0. Only the
    // first disk has a local end, 100, and no disk has a local start, so that key is left out.
    auto const array = std::make_shared<FixedArray>(std::vector{first, second},
                                                    StorageArrayRecordingInformation{{4, 5}, 1});
    auto const json = Json::parse(ArrayToJson(array));
    EXPECT_EQ(json.dump(),
              R"({"array_data_rate_bytes_per_second":1,"array_percent_used":50.0,"array_recording_status":"recording",)"
              R"("array_recording_units":[4,5],"array_size_in_bytes":4000,"local_recording_end_time_ms_from_epoch":100,)"
              R"("recording_end_time_ms_from_epoch":7000,"recording_start_time_ms_from_epoch":5000,)"
              R"("total_array_size_in_bytes":4400,"usable_array_size_in_bytes":4000})");
    // Reading back restores the recording units and the start time, and leaves the absent local
    // start empty.
    auto const read = json.get<RestfulArray>();
    EXPECT_EQ(read.array_recording_units, (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ(read.recording_start_time_ms_from_epoch, 5000u);
    EXPECT_FALSE(read.local_recording_start_time_ms_from_epoch.has_value());
}

TEST(RestfulArray, EmptyAndUnusableArrays)
{
    // With no disks and no recording units the status is idle and the sums are 0, and the data
    // rate is copied unchanged, even when negative.
    for (int rate : {0, -1}) {
        auto const none = std::make_shared<FixedArray>(std::vector<StorageSummary>{},
                                                       StorageArrayRecordingInformation{{}, rate});
        EXPECT_EQ(ArrayToJson(none),
                  R"({"array_data_rate_bytes_per_second":)" + std::to_string(rate) +
                      R"(,"array_percent_used":0.0,"array_recording_status":"idle","array_recording_units":[],)"
                      R"("array_size_in_bytes":0,"total_array_size_in_bytes":0,"usable_array_size_in_bytes":0})");
    }
    // No total size means nothing used, whatever the usable size says; no
    // usable size means no division by zero.
    struct Case {
        StorageSummary disk;
        double percent;
    };
    // The third case shows that the divisor is the usable size: 10 used of 100 usable gives 10.0,
    // even though the total is 200.
    for (auto const& [disk, percent] : {Case{Disk(0, 100, 10), 0.0}, Case{Disk(100, 0, 10), 0.0},
                                        Case{Disk(100, 200, 10), 10.0}}) {
        auto const array = std::make_shared<FixedArray>(std::vector{disk}, StorageArrayRecordingInformation{});
        EXPECT_EQ(Json::parse(ArrayToJson(array)).at("array_percent_used"), percent) << disk.totalSizeInBytes;
    }
    // The array reader needs array_percent_used, and a document that is not an object fails in
    // at() with type error 304.
    EXPECT_EQ(MessageOf<Json::exception>([] { (void)Json::object().get<RestfulArray>(); }),
              "[json.exception.out_of_range.403] key 'array_percent_used' not found");
    EXPECT_EQ(MessageOf<Json::exception>([] { (void)Json::array().get<RestfulArray>(); }),
              "[json.exception.type_error.304] cannot use at() with array");
}

} // namespace
