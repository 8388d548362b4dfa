/*
 * A Timeline records when events happened as a bit set. Bit i covers the slot of m_granularity
 * milliseconds that starts i slots after m_start, and a set bit marks a slot with events. Ranges,
 * raw bits, bytes or whole other timelines are appended under a unique lock, while readers take a
 * shared one. When m_encoding marks the bits as an encoded stream, range and merge operations are
 * refused, so callers must decode first. Encoding, decoding and re-sampling return either new
 * Timeline objects or this one through shared_from_this, so a Timeline must be owned by a
 * shared_ptr before those calls.
 */
#include "halvoran/application/core/timeline/Timeline.h"

#include "BitWords.h"
#include "halvoran/application/core/VectorByteBuffer.h"

#include <halvoran/application/core/QzPlatform.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace Halvoran::Application::Core::Timeline {

namespace pt = boost::posix_time;

namespace {

using SharedLock = std::shared_lock<std::shared_mutex>;
using UniqueLock = std::unique_lock<std::shared_mutex>;

// Zero is refused because the granularity divides every slot count.
std::uint64_t CheckedGranularity(std::uint64_t granularityMs)
{
    if (granularityMs == 0) {
        throw std::runtime_error("Timeline granularity must be at least 1 ms");
    }
    return granularityMs;
}

bool UnderOneMillisecond(pt::time_duration const& d) { return d < pt::milliseconds(1); }

std::uint64_t WholeMilliseconds(pt::time_duration const& d) { return static_cast<std::uint64_t>(d.total_milliseconds()); }

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0 ? 1 : 0); }

// Slot counts and granularities come from the recorder: their product is
// checked against what the time type can still hold after `start`.
pt::ptime SlotStart(pt::ptime const& start, std::size_t slot, std::uint64_t granularity)
{
    if (start.is_special()) {
        return start;
    }
    // Start 10:00:00, slot 5 and granularity 200 ms give 10:00:01. The offset is refused when slot
    // × granularity overflows or passes the last millisecond the time type can hold.
    static pt::ptime const last(boost::gregorian::date(9999, 12, 31), pt::hours(24) - pt::milliseconds(1));
    std::uint64_t offset = 0;
    if (__builtin_mul_overflow(slot, granularity, &offset) || start > last ||
        offset > WholeMilliseconds(last - start)) {
        throw std::out_of_range("Timeline slot time is beyond the range of the time type");
    }
    return start + pt::milliseconds(static_cast<std::int64_t>(offset));
}

// Appends bits [first, first + count) of `source`, a run at a time. The
// source is read before the target grows, so both may be one bit set.
void AppendBits(Bitset& target, Bitset const& source, std::size_t first, std::size_t count)
{
    detail::BitWords const words(source);
    auto const offset = target.size();
    // Resizing adds zero bits, so only runs of ones are written. For example, source 0110 with
    // first 1 and count 3 appends 110.
    target.resize(offset + count);
    auto const end = first + count;
    auto pos = words.NextDifferent(first, false);
    while (pos < end) {
        auto const runEnd = std::min(words.NextDifferent(pos, true), end);
        target.set(offset + (pos - first), runEnd - pos, true);
        pos = words.NextDifferent(runEnd, false);
    }
}

// A breached limit is not an error, so a log that is not set up yet (or
// fails) must not turn it into one.
void WarnLimitBreached(char const* where, std::uint64_t id, pt::ptime const& end) noexcept
{
    try {
        auto const log = QzPlatform::Instance().Log();
        if (log && log->GetMaxSeverity() <= QZLS_WARN) {
            log->Write(std::string(where) + ": Timeline bitstream limit breached for " + std::to_string(id)
                           + " resetting start time to " + pt::to_iso_extended_string(end),
                       QZLS_WARN);
        }
    } catch (std::exception const&) {
    }
}

} // namespace

Timeline::Timeline(std::uint64_t id, TimelineEventType eventType, std::uint64_t granularityMs,
                   TimelineEventEncoding encoding, pt::ptime start, pt::ptime end)
    : m_bits(std::make_shared<Bitset>()),
      m_id(id),
      m_granularity(CheckedGranularity(granularityMs)),
      m_encoding(encoding),
      m_eventType(eventType)
{
    // An encoded timeline keeps the times as given. Otherwise the range becomes all set bits:
    // start 10:00:00, end 10:00:02.5 and 1000 ms give the 3 bits 111 and set m_start and m_end.
    if (IsEncodedUnLck()) {
        m_start = start;
        m_end = end;
    } else {
        AddRange(start, end);
    }
}

// A null bit set is replaced by an empty one, so this constructor does not leave m_bits null.
Timeline::Timeline(std::uint64_t id, pt::ptime start, pt::ptime end, TimelineEventType eventType,
                   TimelineEventEncoding encoding, std::shared_ptr<Bitset> bits, std::uint64_t granularityMs)
    : m_bits(bits ? std::move(bits) : std::make_shared<Bitset>()),
      m_id(id),
      m_start(start),
      m_end(end),
      m_granularity(CheckedGranularity(granularityMs)),
      m_encoding(encoding),
      m_eventType(eventType)
{
}

Timeline::Timeline(std::uint64_t id, pt::ptime start, pt::ptime end, TimelineEventType eventType,
                   TimelineEventEncoding encoding, std::shared_ptr<IByteBuffer> data, std::size_t numBits,
                   std::uint64_t granularityMs)
    : m_id(id),
      m_start(start),
      m_end(end),
      m_granularity(CheckedGranularity(granularityMs)),
      m_encoding(encoding),
      m_eventType(eventType)
{
    if (numBits > MaxTimelineBits) {
        throw std::runtime_error("Timeline bit count " + std::to_string(numBits) + " exceeds the limit of "
                                 + std::to_string(MaxTimelineBits));
    }
    auto const* bytes = data ? data->BufPtr() : nullptr;
    // Only the bytes the bit count reaches are read.
    auto const length = bytes == nullptr ? 0 : std::min(data->BufferLength(), (numBits + 7) / 8);
    m_bits = std::make_shared<Bitset>(bytes, bytes + length);
    // A shorter or missing buffer is padded here with zero bits, and extra bits are trimmed: with
    // numBits 10, two bytes are kept and their last 6 bits are dropped.
    m_bits->resize(numBits);
}

Timeline::Timeline(Timeline const& other) : std::enable_shared_from_this<Timeline>(), m_id(other.m_id)
{
    SharedLock lock(other.m_lock);
    // Shares other's bit set object rather than copying its bits.
    m_bits = other.m_bits;
    m_start = other.m_start;
    m_end = other.m_end;
    m_granularity = other.m_granularity;
    m_encoding = other.m_encoding;
    m_eventType = other.m_eventType;
}

// shared_from_this throws std::bad_weak_ptr unless this Timeline is already owned by a shared_ptr.
std::shared_ptr<Timeline> Timeline::Self() { return shared_from_this(); }

// ---- Readers -----------------------------------------------------------------

Bitset Timeline::GetTimelineBitset() const
{
    SharedLock lock(m_lock);
    return *m_bits;
}

std::shared_ptr<ITimelineData> Timeline::GetUnifiedTimeline() const
{
    // Returns this same timeline, not a copy, cast to non-const.
    return std::const_pointer_cast<Timeline>(shared_from_this());
}

std::shared_ptr<IByteBuffer> Timeline::GetTimelineRaw(std::size_t& numBits) const
{
    SharedLock lock(m_lock);
    std::vector<unsigned char> bytes;
    bytes.reserve(m_bits->num_blocks());
    // The bytes come out in block order, and numBits tells how many of their bits are real.
    boost::to_block_range(*m_bits, std::back_inserter(bytes));
    numBits = m_bits->size();
    return std::make_shared<VectorByteBuffer>(std::move(bytes));
}

std::size_t Timeline::GetNumBits() const
{
    SharedLock lock(m_lock);
    return m_bits->size();
}

TimelineEventType Timeline::GetTimelineEventType() const
{
    SharedLock lock(m_lock);
    return m_eventType;
}

TimelineEventEncoding Timeline::GetTimelineEncoding() const
{
    SharedLock lock(m_lock);
    return m_encoding;
}

bool Timeline::IsEncoded() const
{
    SharedLock lock(m_lock);
    return IsEncodedUnLck();
}

std::shared_ptr<ITimelineDataCodec> Timeline::GetCodec() const
{
    // GetTimelineEncoding takes the lock itself, so none is held here.
    return TimelineDataCodecFactory::CreateCodec(GetTimelineEncoding());
}

std::uint64_t Timeline::GetEventGranularityMS() const
{
    SharedLock lock(m_lock);
    return m_granularity;
}

pt::ptime Timeline::GetStartTimeUtc() const
{
    SharedLock lock(m_lock);
    return m_start;
}

pt::ptime Timeline::GetEndTimeUtc() const
{
    SharedLock lock(m_lock);
    return m_end;
}

std::size_t Timeline::GetTimeRangeInformation(std::vector<TimeRange>& ranges) const
{
    SharedLock lock(m_lock);
    if (IsEncodedUnLck()) {
        throw std::runtime_error("Timeline encoded, decode first");
    }
    // Each run of set bits becomes one range, appended to ranges without clearing it first. At
    // 1000 ms from 10:00:00, bits 0110 give 10:00:01 to 10:00:03, while 0011 ends at m_end
    // instead.
    detail::BitWords const words(*m_bits);
    auto const n = words.size();
    std::size_t added = 0;
    auto pos = words.NextDifferent(0, false);
    while (pos < n) {
        auto const runEnd = words.NextDifferent(pos, true);
        auto const start = SlotStart(m_start, pos, m_granularity);
        // The run holding the last bit ends with the timeline, others with their last slot.
        auto const end = runEnd >= n ? m_end : SlotStart(m_start, runEnd, m_granularity);
        // A last run that starts after m_end is dropped and not counted.
        if (!(end < start)) {
            ranges.push_back(TimeRange{start, end});
            ++added;
        }
        pos = words.NextDifferent(runEnd, false);
    }
    return added;
}

// A plain timeline is its own single entry.
std::size_t Timeline::GetTimelineEntries(std::vector<std::shared_ptr<ITimelineData>>& entries) const
{
    entries.push_back(GetUnifiedTimeline());
    return 1;
}

void Timeline::RemoveTimeline(std::size_t)
{
    // A plain timeline has no sub-timelines to remove or fetch, so both composite calls throw.
    throw std::runtime_error("Composite operation not supported");
}

std::shared_ptr<ITimelineData> Timeline::GetTimeline(std::size_t) const
{
    throw std::runtime_error("Composite operation not supported");
}

// ---- Adding ranges -------------------------------------------------------------

bool Timeline::ValidateTimes(pt::ptime& previousEnd, pt::ptime& start, pt::ptime& end) const
{
    // Infinities are refused with the other special values: no slot count
    // can be made from them.
    if (start.is_special() || end.is_special() || start == pt::ptime(pt::min_date_time)
        || end == pt::ptime(pt::max_date_time)) {
        return false;
    }
    // Clips the request in place. An unset previous end takes start, start moves up to previousEnd
    // and then to m_start (or to previousEnd while m_start is unset), and end moves up to start.
    if (previousEnd.is_not_a_date_time() || previousEnd.is_neg_infinity()
        || previousEnd == pt::ptime(pt::min_date_time)) {
        previousEnd = start;
    } else if (previousEnd > start) {
        start = previousEnd;
    }
    auto const reference = m_start.is_not_a_date_time() ? previousEnd : m_start;
    if (reference > start) {
        start = reference;
    }
    if (end < start) {
        end = start;
    }
    // Returns true only if something lies after both the reference and previousEnd. For example,
    // previousEnd 10:05, start 10:03 and end 10:04 all clip to 10:05, and the range is refused.
    return reference < end && end > previousEnd;
}

pt::ptime Timeline::PreviousEndFor(pt::ptime const& start) const
{
    // With no end yet, a new range continues from its own start.
    return m_end.is_not_a_date_time() ? start : m_end;
}

std::optional<Timeline::RangePlan> Timeline::PlanRangeUnLck(pt::ptime previousEnd, pt::ptime start,
                                                            pt::ptime end) const
{
    if (IsEncodedUnLck()) {
        throw std::runtime_error("Cannot add to encoded data stream");
    }
    if (!ValidateTimes(previousEnd, start, end)) {
        return std::nullopt;
    }
    RangePlan plan{previousEnd, end};
    auto const base = m_start.is_not_a_date_time() ? previousEnd : m_start;
    auto const have = m_bits->size();
    std::size_t added = 0;
    // The slots from base to end, minus the bits already held, are to be added. Over MaxRangeSlots
    // nothing is planned and the limit flag is set.
    if (!UnderOneMillisecond(end - base)) {
        auto const slots = CeilDiv(WholeMilliseconds(end - base), m_granularity);
        if (slots <= MaxRangeSlots) {
            added = slots > have ? slots - have : 0;
        } else {
            plan.limitBreached = true;
        }
    }
    // Whole slots between previousEnd and start become zeros, capped at the added count, and the
    // rest become ones. Base 10:00:00, 1000 ms, 5 bits, previousEnd 10:00:05, start 10:00:07 and
    // end 10:00:09.5 give 10 slots, 2 zeros and 3 ones.
    auto const gap = UnderOneMillisecond(start - previousEnd) ? 0 : WholeMilliseconds(start - previousEnd) / m_granularity;
    plan.zeros = static_cast<std::size_t>(std::min<std::uint64_t>(gap, added));
    plan.ones = added - plan.zeros;
    return plan;
}

std::size_t Timeline::AddRangeUnLck(pt::ptime previousEnd, pt::ptime start, pt::ptime end)
{
    auto const plan = PlanRangeUnLck(previousEnd, start, end);
    if (!plan) {
        // A refused range leaves the timeline unchanged and reports its current size.
        return m_bits->size();
    }
    if (plan->limitBreached) {
        // On a breached limit the bits are cleared and the start moves to the new end. Zeros and
        // ones are both 0, which leaves an empty timeline ending at end.
        ResetToEnd(plan->end, "Timeline::AddRangeUnLck");
    }
    m_bits->resize(m_bits->size() + plan->zeros, false);
    m_bits->resize(m_bits->size() + plan->ones, true);
    if (m_start.is_not_a_date_time()) {
        // The first accepted range fixes m_start at its clipped previous end.
        m_start = plan->previousEnd;
    }
    m_end = plan->end;
    return m_bits->size();
}

void Timeline::ResetToEnd(pt::ptime const& end, char const* where)
{
    WarnLimitBreached(where, m_id, end);
    m_start = end;
    m_bits->clear();
}

std::size_t Timeline::GetTimelineSize(pt::ptime start, pt::ptime end) const
{
    UniqueLock lock(m_lock);
    auto const plan = PlanRangeUnLck(PreviousEndFor(start), start, end);
    // Adds the planned zeros and ones to the current size without changing the timeline.
    return m_bits->size() + (plan ? plan->zeros + plan->ones : 0);
}

std::size_t Timeline::AddRange(pt::ptime previousEnd, pt::ptime start, pt::ptime end)
{
    UniqueLock lock(m_lock);
    return AddRangeUnLck(previousEnd, start, end);
}

std::size_t Timeline::AddRange(pt::ptime start, pt::ptime end)
{
    UniqueLock lock(m_lock);
    return AddRangeUnLck(PreviousEndFor(start), start, end);
}

std::size_t Timeline::AddRange(Bitset const& bits) { return AddRange(bits, 0); }

// Appends the source bits from first onward without changing m_start or m_end. A first at or past
// the end appends nothing.
std::size_t Timeline::AddRange(Bitset const& bits, std::size_t first)
{
    UniqueLock lock(m_lock);
    if (first < bits.size()) {
        AppendBits(*m_bits, bits, first, bits.size() - first);
    }
    return m_bits->size();
}

std::size_t Timeline::AddRange(std::shared_ptr<IByteBuffer> bytes)
{
    UniqueLock lock(m_lock);
    if (bytes && bytes->BufferLength() != 0) {
        auto const* data = bytes->BufPtr();
        // Each byte is appended as one block of bits, again without touching the times.
        m_bits->append(data, data + bytes->BufferLength());
    }
    return m_bits->size();
}

void Timeline::AddTimeline(std::shared_ptr<ITimelineData> other)
{
    if (!other) {
        throw std::runtime_error("Invalid timeline added");
    }
    // Everything of the other timeline is read before this one is locked, so
    // two timelines merged into each other cannot deadlock.
    auto const granularity = other->GetEventGranularityMS();
    auto const eventType = other->GetTimelineEventType();
    auto const otherEncoded = other->IsEncoded();

    {
        // Encoding, granularity and event type never change after construction.
        SharedLock lock(m_lock);
        if (IsEncodedUnLck()) {
            throw std::runtime_error("Cannot add timeline to encoded timeline");
        }
        if (granularity != m_granularity || eventType != m_eventType) {
            throw std::runtime_error("Invalid timeline added");
        }
    }
    // An encoded other timeline is decoded into a new object, and its bits and times are copied
    // out before this lock is taken.
    auto const decoded = otherEncoded ? other->Decode() : other;
    auto bits = decoded->GetTimelineBitset();
    auto const otherStart = decoded->GetStartTimeUtc();
    auto const otherEnd = decoded->GetEndTimeUtc();

    UniqueLock lock(m_lock);

    // The merge continues from this timeline's end, or from the other's start when this one has no
    // end.
    auto previousEnd = m_end.is_not_a_date_time() ? otherStart : m_end;
    auto start = otherStart;
    auto end = otherEnd;
    if (!ValidateTimes(previousEnd, start, end)) {
        return;
    }
    if (m_start.is_not_a_date_time()) {
        m_start = previousEnd;
    }
    if (previousEnd > start) {
        start = previousEnd;
    }
    auto const have = m_bits->size();
    std::size_t added = 0;
    // The slots from m_start to the other's end, beyond those already held, are to be filled.
    // Above MaxMergeSlots the bits are reset and nothing is added.
    if (end - m_start > pt::microseconds(999)) {
        auto const slots = CeilDiv(WholeMilliseconds(end - m_start), m_granularity);
        if (slots <= MaxMergeSlots) {
            added = slots > have ? slots - have : 0;
        } else {
            ResetToEnd(end, "Timeline::AddTimeline");
        }
    }
    if (start - previousEnd > pt::microseconds(999)) {
        auto const gap = std::min<std::uint64_t>(WholeMilliseconds(start - previousEnd) / m_granularity, added);
        m_bits->resize(m_bits->size() + gap, false);
        added -= gap;
    }
    // Missing bits are padded as set at the high end, then the last added bits are taken. With
    // this timeline at 10:00:00, 1000 ms and 5 bits ending 10:00:05, another timeline from
    // 10:00:07 to 10:00:10 with bits 101 appends 2 zeros and then 101.
    if (bits.size() < added) {
        bits.resize(added, true);
    }
    AppendBits(*m_bits, bits, bits.size() - added, added);
    // The end is set to the other's own end, not to its clipped one.
    m_end = otherEnd;
}

// ---- Encoding and re-sampling ----------------------------------------------------

std::shared_ptr<ITimelineData> Timeline::Encode(std::shared_ptr<ITimelineDataCodec> codec)
{
    if (!codec) {
        throw std::runtime_error("null codec supplied");
    }
    SharedLock lock(m_lock);
    if (IsEncodedUnLck()) {
        // Encoding again with the same codec kind returns this timeline, and a different kind
        // throws.
        if (codec->GetType() == m_encoding) {
            return Self();
        }
        throw std::runtime_error("Already encoded in different format");
    }
    auto encoded = codec->Encode(m_bits);
    if (encoded == m_bits) {
        // The codec handed an empty stream back; the new timeline must not share it.
        encoded = std::make_shared<Bitset>(*m_bits);
    }
    // The new timeline keeps the id, times, event type and granularity, and carries the codec's
    // encoding type.
    return std::make_shared<Timeline>(m_id, m_start, m_end, m_eventType, codec->GetType(), std::move(encoded),
                                      m_granularity);
}

std::shared_ptr<Timeline> Timeline::DecodeUnlck() const
{
    auto const codec = TimelineDataCodecFactory::CreateCodec(m_encoding);
    if (!codec) {
        throw std::runtime_error("Codec unsupported!");
    }
    auto decoded = codec->Decode(m_bits);
    if (decoded == m_bits) {
        decoded = std::make_shared<Bitset>(*m_bits);
    }
    // The result is a new timeline marked as not encoded. A codec that hands back the same stream
    // gets a private copy, as in Encode.
    return std::make_shared<Timeline>(m_id, m_start, m_end, m_eventType, TimelineEventEncoding::None,
                                      std::move(decoded), m_granularity);
}

std::shared_ptr<ITimelineData> Timeline::Decode()
{
    SharedLock lock(m_lock);
    if (!IsEncodedUnLck()) {
        // An unencoded timeline is already its own decoded form.
        return Self();
    }
    return DecodeUnlck();
}

std::shared_ptr<Timeline> Timeline::CompressUnlck(std::uint64_t factor) const
{
    detail::BitWords const words(*m_bits);
    auto const n = words.size();
    // A coarse slot is set if any of its factor fine slots is set. Factor 3 on 0000100001 gives
    // 0101, with the granularity multiplied by 3.
    auto result = std::make_shared<Bitset>(static_cast<std::size_t>(CeilDiv(n, factor)));
    auto pos = words.NextDifferent(0, false);
    while (pos < n) {
        auto const slot = pos / factor;
        result->set(slot);
        // The rest of this coarse slot cannot change it.
        pos = words.NextDifferent((slot + 1) * factor, false);
    }
    return std::make_shared<Timeline>(m_id, m_start, m_end, m_eventType, m_encoding, std::move(result),
                                      m_granularity * factor);
}

std::shared_ptr<Timeline> Timeline::DecompressUnlck(std::uint64_t factor) const
{
    auto const n = m_bits->size();
    // The division keeps the n × factor size test from overflowing.
    if (n != 0 && factor > MaxTimelineBits / n) {
        throw std::runtime_error("Re-sampled timeline would exceed " + std::to_string(MaxTimelineBits) + " bits");
    }
    detail::BitWords const words(*m_bits);
    auto result = std::make_shared<Bitset>();
    detail::BitAppender out(*result, n * factor);
    std::size_t pos = 0;
    while (pos < n) {
        bool const value = words.Test(pos);
        auto const runEnd = words.NextDifferent(pos, value);
        // Each run is stretched by factor, so 101 with factor 2 becomes 110011. The caller has
        // checked that factor divides the granularity.
        out.Append(value, (runEnd - pos) * factor);
        pos = runEnd;
    }
    out.Finish();
    return std::make_shared<Timeline>(m_id, m_start, m_end, m_eventType, m_encoding, std::move(result),
                                      m_granularity / factor);
}

std::shared_ptr<ITimelineData> Timeline::CompressTimeline(std::uint32_t granularityMs)
{
    if (granularityMs == 0) {
        throw std::runtime_error("Timeline granularity must be at least 1 ms");
    }
    SharedLock lock(m_lock);
    // The same granularity returns this timeline untouched.
    if (granularityMs == m_granularity) {
        return Self();
    }
    if (IsEncodedUnLck()) {
        auto const decoded = DecodeUnlck();
        auto const codec = TimelineDataCodecFactory::CreateCodec(m_encoding);
        // Re-sampling runs on the decoded copy, so this lock is released first, and the result is
        // encoded again with the original encoding.
        lock.unlock();
        return decoded->CompressTimeline(granularityMs)->Encode(codec);
    }
    // A coarser target must be a whole multiple of the granularity and a finer one a whole
    // divisor. From 1000 ms, 5000 compresses by 5, 250 expands by 4, and 300 throws.
    if (granularityMs > m_granularity) {
        if (granularityMs % m_granularity != 0) {
            throw std::runtime_error("Invalid compression factor");
        }
        return CompressUnlck(granularityMs / m_granularity);
    }
    if (m_granularity % granularityMs != 0) {
        throw std::runtime_error("Invalid decompression factor");
    }
    return DecompressUnlck(m_granularity / granularityMs);
}

} // namespace Halvoran::Application::Core::Timeline
