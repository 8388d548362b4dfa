// Recording timelines: for one source and one kind of event, which fixed
// time slots between a start and an end held the event, one bit per slot,
// kept raw or run-length encoded.
//
// Raw bit i stands for the slot starting at start + i x granularity; the byte
// form packs bit i into byte i / 8 at bit position i % 8.
#pragma once

#include "halvoran/application/core/IByteBuffer.h"
#include "halvoran/application/core/RunLengthEncoding.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/dynamic_bitset.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Halvoran::Application::Core::Timeline {

using Bitset = boost::dynamic_bitset<unsigned char>;

struct TimeRange {
    boost::posix_time::ptime startTime;
    boost::posix_time::ptime endTime;

    bool operator==(TimeRange const&) const = default;
};

enum class TimelineEventEncoding : std::int32_t {
    None = 0,
    RLE16 = 1,
    RLE8 = 2,
    RLE32 = 3,
};

// Chosen by the timeline's creator; timelines of different types never merge.
enum class TimelineEventType : std::int32_t {};

// The most bits a timeline takes from outside data (a byte buffer or a
// run-length stream): the slot limit of a merged timeline.
inline constexpr std::size_t MaxTimelineBits = RunLengthEncoding::MaxDecodedBits;

class ITimelineDataCodec;

class ITimelineData {
public:
    virtual Bitset GetTimelineBitset() const = 0;
    virtual std::shared_ptr<ITimelineData> GetUnifiedTimeline() const = 0;
    // The bits in byte form; their number in `numBits`.
    virtual std::shared_ptr<IByteBuffer> GetTimelineRaw(std::size_t& numBits) const = 0;
    virtual std::size_t GetNumBits() const = 0;
    virtual std::size_t GetCount() const = 0;
    // Appends one range per run of set bits; returns how many it appended.
    // Throws std::out_of_range when a run starts beyond the year 9999.
    virtual std::size_t GetTimeRangeInformation(std::vector<TimeRange>& ranges) const = 0;
    virtual std::size_t GetTimelineEntries(std::vector<std::shared_ptr<ITimelineData>>& entries) const = 0;
    virtual void AddTimeline(std::shared_ptr<ITimelineData> other) = 0;
    virtual void RemoveTimeline(std::size_t index) = 0;
    virtual std::shared_ptr<ITimelineData> GetTimeline(std::size_t index) const = 0;
    virtual std::size_t GetTimelineSize(boost::posix_time::ptime start, boost::posix_time::ptime end) const = 0;
    virtual std::size_t AddRange(boost::posix_time::ptime previousEnd, boost::posix_time::ptime start,
                                 boost::posix_time::ptime end) = 0;
    virtual std::size_t AddRange(boost::posix_time::ptime start, boost::posix_time::ptime end) = 0;
    virtual std::size_t AddRange(Bitset const& bits) = 0;
    virtual std::size_t AddRange(std::shared_ptr<IByteBuffer> bytes) = 0;
    virtual std::uint64_t GetID() const = 0;
    virtual TimelineEventType GetTimelineEventType() const = 0;
    virtual TimelineEventEncoding GetTimelineEncoding() const = 0;
    virtual bool IsEncoded() const = 0;
    virtual std::shared_ptr<ITimelineDataCodec> GetCodec() const = 0;
    virtual std::shared_ptr<ITimelineData> Encode(std::shared_ptr<ITimelineDataCodec> codec) = 0;
    virtual std::shared_ptr<ITimelineData> Decode() = 0;
    virtual std::shared_ptr<ITimelineData> CompressTimeline(std::uint32_t granularityMs) = 0;
    virtual std::uint64_t GetEventGranularityMS() const = 0;
    virtual boost::posix_time::ptime GetStartTimeUtc() const = 0;
    virtual boost::posix_time::ptime GetEndTimeUtc() const = 0;
    virtual ~ITimelineData() = default;
};

} // namespace Halvoran::Application::Core::Timeline
