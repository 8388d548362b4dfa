// StorageConfiguration: the recording-storage settings, a plain value with
// defaults and member-wise equality. Unguarded: the QzParam that holds it
// provides the locking.
#pragma once

#include <halvoran/application/core/IndexConfiguration.h>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <chrono>
#include <cstdint>
#include <string>

namespace Halvoran::Application::Core::Storage {

enum class StorageMode : std::int32_t {
    BasaltMirror = 1,
    FullMirroredPair = 2,
};

// Only the value 0 occurs.
enum class DriverType : std::int32_t {};

inline constexpr char const DEF_STORAGE_PATH[] = "Storage/Data";

struct StorageConfiguration {
    StorageMode storageMode = StorageMode::BasaltMirror;
    boost::posix_time::time_duration reapTime = boost::posix_time::time_duration(0, 0, 0);
    boost::posix_time::time_duration durationA = boost::posix_time::seconds(600);
    std::chrono::nanoseconds nanosecondsA = std::chrono::seconds(600);
    std::chrono::nanoseconds nanosecondsB = std::chrono::seconds(2);
    DriverType driverType{};
    std::string storagePath = DEF_STORAGE_PATH;
    std::uint64_t numberA = 15;
    std::uint64_t numberB = 1;
    std::uint64_t numberC = 2147483648u;
    IndexMode indexMode = IndexMode::SourceTime;
    IndexConfiguration indexConfiguration{5};
};

bool operator==(StorageConfiguration const& a, StorageConfiguration const& b);
bool operator!=(StorageConfiguration const& a, StorageConfiguration const& b);

} // namespace Halvoran::Application::Core::Storage
