// The storage engine's view of its disks, as far as the NVR models read it:
// one summary per disk and the array's recording figures.
#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace Halvoran::Application::Core {

// One disk. Times may be not-a-date-time; a disk state is 0 to 11.
struct StorageSummary {
    boost::posix_time::ptime recordingStart;
    boost::posix_time::ptime recordingEnd;
    boost::posix_time::ptime localRecordingStart;
    boost::posix_time::ptime localRecordingEnd;
    std::uint64_t usableSizeInBytes = 0;
    std::uint64_t totalSizeInBytes = 0;
    std::uint64_t usedSizeInBytes = 0;
    std::uint64_t writePositionInBytes = 0;
    double percentUsed = 0.0;
    std::int32_t diskState = 0;
    // Empty when the engine does not report it.
    std::optional<bool> readOnly;
    bool recording = false;
};

struct StorageArrayRecordingInformation {
    std::vector<std::int32_t> recordingUnits;
    std::int32_t dataRateBytesPerSecond = 0;
};

class IStorageArray {
public:
    virtual ~IStorageArray() = default;

    // One summary per disk; a disk's slot is its position here.
    virtual std::vector<StorageSummary> GetDiskSummaries() = 0;
    virtual StorageArrayRecordingInformation GetRecordingInformation() = 0;
};

} // namespace Halvoran::Application::Core
