// Value and callback types of the recorder SDK. Plain records and function
// pointers with fixed layouts, so that the C interface can pass them through
// unchanged.
#pragma once

#include <cstdint>

namespace Halvoran::SDK {

// Milliseconds since 1970-01-01 00:00:00 UTC.
using TimeType = std::uint64_t;
using SpeedValue = int;

constexpr TimeType MIN_TIME = 0;
// The largest millisecond count whose nanosecond form still fits 64 bits.
constexpr TimeType MAX_TIME = 18446744073709ULL;

struct PacketMetadata {
    std::uint64_t timestamp;
    std::uint64_t duration;
    std::int32_t width;
    std::int32_t height;
    std::int32_t frameRate;
    std::int32_t bitrate;
    std::int32_t bitsPerSample;
    std::int32_t flags;
};

// Bit 0 plays backward; bit 1 asks for rate control.
struct PlaybackOptions {
    TimeType startTime;
    TimeType endTime;
    std::int32_t flags;
};

struct TimeRange {
    TimeType startTime;
    TimeType endTime;
};

enum MediaType : int { Unknown = 0, Generic = 1, H264 = 2, MJPEG = 3, AAC = 4 };

// Any value other than Forward plays backward.
enum Direction : int { Forward = 0, Backward = 1 };

using PlaybackFunc = void (*)(PacketMetadata metadata, const unsigned char* data, unsigned int length,
                              void* userData);
using ErrorFunc = void (*)(const char* text, void* userData);
using WriteCompleteFunc = void (*)(const unsigned char* data, unsigned int length, void* userData);
using TimeRangeFunc = void (*)(const TimeRange& range, void* userData);
using QueryCompleteFunc = void (*)(void* userData);

} // namespace Halvoran::SDK
