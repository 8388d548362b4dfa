// Timeline: the recording timeline, raw or run-length encoded.
//
// Raw timelines grow by time ranges, bits and other timelines, and yield
// time ranges; encoded ones change only by being decoded into a new raw
// timeline. Encode, Decode and CompressTimeline build new timelines (or
// return this one, which must then be owned by a std::shared_ptr).
//
// Thread safety: each timeline has a reader/writer lock, so readers run
// together and writers one at a time. A copy shares the bit set with its
// source but has its own lock: a timeline and its copies must not be changed
// concurrently. Every granularity must be at least 1 ms.
#pragma once

#include "halvoran/application/core/timeline/ITimelineData.h"
#include "halvoran/application/core/timeline/TimelineDataCodec.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>

namespace Halvoran::Application::Core::Timeline {

class Timeline : public ITimelineData, public std::enable_shared_from_this<Timeline> {
public:
    // Adding ranges stops at this many slots from the start: the timeline
    // then restarts at the added range's end.
    static constexpr std::size_t MaxRangeSlots = std::size_t{1} << 18;
    // The same for merged timelines.
    static constexpr std::size_t MaxMergeSlots = std::size_t{1} << 24;

    // A raw timeline (encoding None) starts covered with set bits from start
    // to end; an encoded one only keeps start and end, with no bits.
    Timeline(std::uint64_t id, TimelineEventType eventType, std::uint64_t granularityMs,
             TimelineEventEncoding encoding, boost::posix_time::ptime start, boost::posix_time::ptime end);
    // Takes `bits` as its own, shared, not copied (null means no bits).
    Timeline(std::uint64_t id, boost::posix_time::ptime start, boost::posix_time::ptime end,
             TimelineEventType eventType, TimelineEventEncoding encoding, std::shared_ptr<Bitset> bits,
             std::uint64_t granularityMs);
    // Bits from outside: `numBits` bits of the byte form in `data`, cut or
    // zero-extended. Throws std::runtime_error for more than MaxTimelineBits.
    Timeline(std::uint64_t id, boost::posix_time::ptime start, boost::posix_time::ptime end,
             TimelineEventType eventType, TimelineEventEncoding encoding, std::shared_ptr<IByteBuffer> data,
             std::size_t numBits, std::uint64_t granularityMs);
    // Shares the source's bit set; has its own lock.
    Timeline(Timeline const& other);
    Timeline& operator=(Timeline const&) = delete;
    ~Timeline() override = default;

    Bitset GetTimelineBitset() const override;
    std::shared_ptr<ITimelineData> GetUnifiedTimeline() const override;
    std::shared_ptr<IByteBuffer> GetTimelineRaw(std::size_t& numBits) const override;
    std::size_t GetNumBits() const override;
    std::size_t GetCount() const override { return 1; }
    std::size_t GetTimeRangeInformation(std::vector<TimeRange>& ranges) const override;
    std::size_t GetTimelineEntries(std::vector<std::shared_ptr<ITimelineData>>& entries) const override;
    void AddTimeline(std::shared_ptr<ITimelineData> other) override;
    // A single timeline has no parts: both throw "Composite operation not supported".
    void RemoveTimeline(std::size_t index) override;
    std::shared_ptr<ITimelineData> GetTimeline(std::size_t index) const override;
    std::size_t GetTimelineSize(boost::posix_time::ptime start, boost::posix_time::ptime end) const override;
    std::size_t AddRange(boost::posix_time::ptime previousEnd, boost::posix_time::ptime start,
                         boost::posix_time::ptime end) override;
    std::size_t AddRange(boost::posix_time::ptime start, boost::posix_time::ptime end) override;
    std::size_t AddRange(Bitset const& bits) override;
    // Appends bits [first, bits.size()); a first past the end adds nothing.
    std::size_t AddRange(Bitset const& bits, std::size_t first);
    std::size_t AddRange(std::shared_ptr<IByteBuffer> bytes) override;
    std::uint64_t GetID() const override { return m_id; }
    TimelineEventType GetTimelineEventType() const override;
    TimelineEventEncoding GetTimelineEncoding() const override;
    bool IsEncoded() const override;
    std::shared_ptr<ITimelineDataCodec> GetCodec() const override;
    std::shared_ptr<ITimelineData> Encode(std::shared_ptr<ITimelineDataCodec> codec) override;
    std::shared_ptr<ITimelineData> Decode() override;
    // Re-samples to a slot length that is a multiple or a whole fraction of
    // the current one; a coarser slot is set when any slot it covers is.
    std::shared_ptr<ITimelineData> CompressTimeline(std::uint32_t granularityMs) override;
    std::uint64_t GetEventGranularityMS() const override;
    boost::posix_time::ptime GetStartTimeUtc() const override;
    boost::posix_time::ptime GetEndTimeUtc() const override;

private:
    struct RangePlan {
        boost::posix_time::ptime previousEnd;
        boost::posix_time::ptime end;
        std::size_t zeros = 0;
        std::size_t ones = 0;
        bool limitBreached = false;
    };

    std::optional<RangePlan> PlanRangeUnLck(boost::posix_time::ptime previousEnd, boost::posix_time::ptime start,
                                            boost::posix_time::ptime end) const;
    std::size_t AddRangeUnLck(boost::posix_time::ptime previousEnd, boost::posix_time::ptime start,
                              boost::posix_time::ptime end);
    boost::posix_time::ptime PreviousEndFor(boost::posix_time::ptime const& start) const;
    bool IsEncodedUnLck() const { return m_encoding != TimelineEventEncoding::None; }
    bool ValidateTimes(boost::posix_time::ptime& previousEnd, boost::posix_time::ptime& start,
                       boost::posix_time::ptime& end) const;
    std::shared_ptr<Timeline> DecodeUnlck() const;
    std::shared_ptr<Timeline> CompressUnlck(std::uint64_t factor) const;
    std::shared_ptr<Timeline> DecompressUnlck(std::uint64_t factor) const;
    void ResetToEnd(boost::posix_time::ptime const& end, char const* where);
    std::shared_ptr<Timeline> Self();

    std::shared_ptr<Bitset> m_bits;
    std::uint64_t const m_id;
    boost::posix_time::ptime m_start;
    boost::posix_time::ptime m_end;
    std::uint64_t m_granularity;
    TimelineEventEncoding m_encoding;
    TimelineEventType m_eventType;
    mutable std::shared_mutex m_lock;
};

} // namespace Halvoran::Application::Core::Timeline
