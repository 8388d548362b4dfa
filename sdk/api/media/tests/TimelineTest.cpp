/*
 * Checks Timeline, which records, for each slot of a fixed granularity in milliseconds from a
 * start time, whether an event held, as one bit per slot. Ranges and bit sets are appended at the
 * end, with gaps filled by clear bits, and are turned back into time ranges clipped at the end
 * time. Re-sampling, run-length encoding and merging produce or change timelines, and encoded
 * timelines refuse the raw operations until decoded. Further tests pin the limits that keep
 * outside input from asking for unbounded work or for times beyond ptime's range, and run readers
 * beside a concurrent writer.
 */
#include "halvoran/application/core/timeline/Timeline.h"

#include "halvoran/application/core/VectorByteBuffer.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Halvoran::Application::Core::Timeline {
namespace {

namespace pt = boost::posix_time;

// All times in these tests are offsets from this instant; At converts seconds to such a time with
// microsecond resolution.
pt::ptime const S(boost::gregorian::date(2024, 1, 1));
TimelineEventType const Recording{0};
TimelineEventEncoding const Raw = TimelineEventEncoding::None;

pt::ptime At(double seconds) { return S + pt::microseconds(static_cast<std::int64_t>(seconds * 1e6)); }

// "1101" gives bits 1, 1, 0, 1 (bit 0 first).
Bitset Bits(std::string const& text)
{
    Bitset bits(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        bits[i] = text[i] == '1';
    }
    return bits;
}

std::string Text(Bitset const& bits)
{
    std::string text;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        text.push_back(bits[i] ? '1' : '0');
    }
    return text;
}

// Builds a timeline with ID 7 starting at S from a bit string, so each bit covers granularityMs
// measured from S.
std::shared_ptr<Timeline> FromBits(std::string const& bits, std::uint64_t granularityMs, pt::ptime end,
                                   TimelineEventEncoding encoding = Raw)
{
    return std::make_shared<Timeline>(7, S, end, Recording, encoding, std::make_shared<Bitset>(Bits(bits)),
                                      granularityMs);
}

// Also checks that GetTimeRangeInformation returns the number of ranges it appended, here into an
// empty vector.
std::vector<TimeRange> Ranges(ITimelineData const& timeline)
{
    std::vector<TimeRange> ranges;
    auto const added = timeline.GetTimeRangeInformation(ranges);
    EXPECT_EQ(added, ranges.size());
    return ranges;
}

// The test fails if f returns normally or throws something other than std::runtime_error; the
// message must match exactly.
template <typename F>
void ExpectRuntimeError(F&& f, char const* text)
{
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << text;
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), text);
    }
}

TEST(TimelineTest, TimeRangesOfRuns)
{
    // At 1000 ms per slot, each run of set bits becomes one range, from the start of its first
    // slot to the end of its last.
    struct Case {
        char const* bits;
        double end;
        std::vector<TimeRange> ranges;
    } const cases[] = {
        {"110", 3, {{At(0), At(2)}}},
        {"001", 3, {{At(2), At(3)}}},
        {"000", 3, {}},
        {"", 3, {}},
        {"101", 2.5, {{At(0), At(1)}, {At(2), At(2.5)}}},
        {"0110111", 7, {{At(1), At(3)}, {At(4), At(7)}}},
        // The last run ends with the timeline, even before its slot would.
        {"01", 1.2, {{At(1), At(1.2)}}},
        // ... and is dropped when the timeline ends before the run starts.
        {"001", 1, {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(Ranges(*FromBits(c.bits, 1000, At(c.end))), c.ranges);
    }
}

TEST(TimelineTest, NewRawTimelineCoversItsSpan)
{
    // This constructor fills ceil((end - start) / granularity) set bits: 10 s gives 10 bits and
    // 2.5 s gives 3.
    auto const timeline = std::make_shared<Timeline>(1, Recording, 1000, Raw, At(0), At(10));
    EXPECT_EQ(Text(timeline->GetTimelineBitset()), "1111111111");
    EXPECT_EQ(timeline->GetStartTimeUtc(), At(0));
    EXPECT_EQ(timeline->GetEndTimeUtc(), At(10));
    EXPECT_EQ(Ranges(*timeline), (std::vector<TimeRange>{{At(0), At(10)}}));
    EXPECT_EQ(Text(Timeline(1, Recording, 1000, Raw, At(0), At(2.5)).GetTimelineBitset()), "111");

    // An encoded timeline built from times starts with no bits, yet keeps its start time.
    Timeline const encoded(1, Recording, 1000, TimelineEventEncoding::RLE8, At(0), At(10));
    EXPECT_EQ(encoded.GetNumBits(), 0u);
    EXPECT_EQ(encoded.GetStartTimeUtc(), At(0));
    EXPECT_TRUE(encoded.IsEncoded());

    // Without usable times a raw timeline starts empty, its start unknown.
    Timeline const empty(1, Recording, 1000, Raw, pt::ptime(), pt::ptime());
    EXPECT_EQ(empty.GetNumBits(), 0u);
    EXPECT_TRUE(empty.GetStartTimeUtc().is_not_a_date_time());
}

TEST(TimelineTest, AddingRanges)
{
    // Each case adds to a 10-slot timeline covering 0 to 10 s. A gap before the range becomes
    // clear slots (15 s adds 5 clear, then 3 set), and a partial slot at the end rounds up. A 0.6
    // s gap adds no clear slot, and a range ending at or before the current end changes nothing.
    // An end before the start clears slots up to the start and moves the end there.
    struct Case {
        char const* name;
        double start;
        double end;
        char const* bits;
        double newEnd;
    } const cases[] = {
        {"5 s gap, then the range", 15, 18, "111111111100000111", 18},
        {"adjoining", 10, 12, "111111111111", 12},
        {"overlapping the end", 8, 12, "111111111111", 12},
        {"partial slot rounds up", 10, 10.5, "11111111111", 10.5},
        {"gap below a slot", 10.6, 12, "111111111111", 12},
        {"inside the covered span: refused", 2, 8, "1111111111", 10},
        {"ends at the current end: refused", 5, 10, "1111111111", 10},
        {"end before start: clear up to the start", 20, 15, "11111111110000000000", 20},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline timeline(1, Recording, 1000, Raw, At(0), At(10));
        // GetTimelineSize predicts the bit count AddRange will produce and leaves the timeline
        // untouched. AddRange returns the same count, which is the unchanged size when the range
        // is refused.
        EXPECT_EQ(timeline.GetTimelineSize(At(c.start), At(c.end)), std::string(c.bits).size());
        EXPECT_EQ(timeline.GetNumBits(), 10u); // sizing changes nothing
        EXPECT_EQ(timeline.AddRange(At(c.start), At(c.end)), std::string(c.bits).size());
        EXPECT_EQ(Text(timeline.GetTimelineBitset()), c.bits);
        EXPECT_EQ(timeline.GetEndTimeUtc(), At(c.newEnd));
        EXPECT_EQ(timeline.GetStartTimeUtc(), At(0));
    }
}

TEST(TimelineTest, AddRangeWithAPreviousEnd)
{
    Timeline timeline(1, Recording, 1000, Raw, pt::ptime(), pt::ptime());
    // The first add sets the start to the previous end; the gap is clear.
    EXPECT_EQ(timeline.AddRange(At(0), At(3), At(5)), 5u);
    EXPECT_EQ(Text(timeline.GetTimelineBitset()), "00011");
    EXPECT_EQ(timeline.GetStartTimeUtc(), At(0));
    // With neg_infin as the previous end, no clear gap is written: the slots from the current end
    // at 5 s up to 8 s all come out set, giving eight bits.
    EXPECT_EQ(timeline.AddRange(pt::ptime(pt::neg_infin), At(7), At(8)), 8u);
    EXPECT_EQ(Text(timeline.GetTimelineBitset()), "00011111");
}

TEST(TimelineTest, SpecialTimesAreRefused)
{
    // Not-a-date-time, the min and max times and both infinities are each refused in either
    // position, adding nothing and leaving the start unknown.
    pt::ptime const cases[][2] = {
        {pt::ptime(), At(5)},
        {At(0), pt::ptime()},
        {pt::ptime(pt::min_date_time), At(5)},
        {At(0), pt::ptime(pt::max_date_time)},
        {pt::ptime(pt::neg_infin), At(5)},
        {At(0), pt::ptime(pt::pos_infin)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(pt::to_simple_string(c[0]) + " " + pt::to_simple_string(c[1]));
        Timeline timeline(1, Recording, 1000, Raw, pt::ptime(), pt::ptime());
        EXPECT_EQ(timeline.AddRange(c[0], c[1]), 0u);
        EXPECT_TRUE(timeline.GetStartTimeUtc().is_not_a_date_time());
    }
}

TEST(TimelineTest, RangeBeyondTheSlotLimitRestartsTheTimeline)
{
    Timeline timeline(3, Recording, 1000, Raw, At(0), At(10));
    // The 10 existing slots plus those from 10 s to the limit make exactly MaxRangeSlots, the
    // largest size accepted. One second more is refused by GetTimelineSize, which then reports the
    // current 10.
    auto const limit = static_cast<double>(Timeline::MaxRangeSlots);
    EXPECT_EQ(timeline.GetTimelineSize(At(10), At(limit)), Timeline::MaxRangeSlots);
    EXPECT_EQ(timeline.GetTimelineSize(At(10), At(limit + 1)), 10u);
    EXPECT_EQ(timeline.GetNumBits(), 10u);
    // The warning record goes to the platform log when there is one; without
    // one the restart still happens and nothing is thrown.
    EXPECT_EQ(timeline.AddRange(At(10), At(limit + 1)), 0u);
    // On restart the bits are dropped, and both start and end move to the range's end, so the next
    // range adds from there.
    EXPECT_EQ(timeline.GetStartTimeUtc(), At(limit + 1));
    EXPECT_EQ(timeline.GetEndTimeUtc(), At(limit + 1));
    EXPECT_EQ(timeline.AddRange(At(limit + 1), At(limit + 3)), 2u);
}

TEST(TimelineTest, AddingBitsAndBytes)
{
    // A null bit set makes the timeline start with no bits and no start time.
    Timeline timeline(1, pt::ptime(), pt::ptime(), Recording, Raw, nullptr, 1000);
    // The second argument is the index in the given set to copy from, so offset 2 of "0011"
    // appends "11" and offset 4 appends nothing.
    EXPECT_EQ(timeline.AddRange(Bits("101")), 3u);
    EXPECT_EQ(timeline.AddRange(Bits("0011"), 2), 5u);
    EXPECT_EQ(timeline.AddRange(Bits("0011"), 4), 5u);
    // A byte buffer adds eight bits per byte, low bit first: 0x81 gives a set bit, six clear bits
    // and a set bit.
    EXPECT_EQ(timeline.AddRange(std::make_shared<VectorByteBuffer>(std::vector<unsigned char>{0x81})), 13u);
    EXPECT_EQ(Text(timeline.GetTimelineBitset()), "1011110000001");
    // A null byte buffer adds nothing, and the current count is returned.
    EXPECT_EQ(timeline.AddRange(std::shared_ptr<IByteBuffer>()), 13u);

    std::size_t numBits = 0;
    // GetTimelineRaw packs the bits low bit first into whole bytes: the first eight, 10111100,
    // give 0x3D, and the last five, 00001, give 0x10.
    auto const raw = timeline.GetTimelineRaw(numBits);
    EXPECT_EQ(numBits, 13u);
    ASSERT_EQ(raw->BufferLength(), 2u);
    EXPECT_EQ(raw->BufPtr()[0], 0x3D);
    EXPECT_EQ(raw->BufPtr()[1], 0x10);
}

TEST(TimelineTest, BuiltFromOutsideBytes)
{
    // The bit count given with outside bytes decides the size: 4 takes the low four bits of 0x0D,
    // 1011, while 20 takes all 16 bits of both bytes and pads with four clear bits.
    auto const bytes = std::make_shared<VectorByteBuffer>(std::vector<unsigned char>{0x0D, 0xFF});
    EXPECT_EQ(Text(Timeline(1, S, At(3), Recording, Raw, bytes, 4, 1000).GetTimelineBitset()), "1011");
    EXPECT_EQ(Text(Timeline(1, S, At(3), Recording, Raw, bytes, 20, 1000).GetTimelineBitset()),
              "10110000111111110000");
    // With no bytes, the timeline still holds the given count of bits.
    EXPECT_EQ(Timeline(1, S, At(3), Recording, Raw, nullptr, 3, 1000).GetNumBits(), 3u);
}

TEST(TimelineTest, OutsideDataCannotAskForUnboundedWork)
{
    auto const bytes = std::make_shared<VectorByteBuffer>(std::vector<unsigned char>{0xFF});
    // The count is checked against MaxTimelineBits, not against the buffer size, so a one-byte
    // buffer may ask for the limit and no more; SIZE_MAX is refused as well.
    EXPECT_NO_THROW(Timeline(1, S, At(1), Recording, Raw, bytes, MaxTimelineBits, 1000));
    EXPECT_THROW(Timeline(1, S, At(1), Recording, Raw, bytes, MaxTimelineBits + 1, 1000), std::runtime_error);
    EXPECT_THROW(Timeline(1, S, At(1), Recording, Raw, bytes, SIZE_MAX, 1000), std::runtime_error);

    // A clock frequency of 0 would be a slot of 0 ms.
    char const* zero = "Timeline granularity must be at least 1 ms";
    // Each of the three constructor forms shown, and CompressTimeline, refuses a granularity of 0
    // with the same message.
    ExpectRuntimeError([&] { Timeline(1, S, At(1), Recording, Raw, bytes, 8, 0); }, zero);
    ExpectRuntimeError([&] { Timeline(1, S, At(1), Recording, Raw, std::make_shared<Bitset>(), 0); }, zero);
    ExpectRuntimeError([&] { Timeline(1, Recording, 0, Raw, S, At(1)); }, zero);
    ExpectRuntimeError([&] { FromBits("1", 1000, At(1))->CompressTimeline(0); }, zero);

    // A run-length stream that would decode past the limit.
    auto const huge = std::make_shared<VectorByteBuffer>(std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xFF});
    // Building an encoded timeline from these bytes succeeds; the limit is hit only when Decode
    // runs the decoder.
    auto const encoded = std::make_shared<Timeline>(1, S, At(1), Recording, TimelineEventEncoding::RLE32, huge, 32,
                                                    1000);
    EXPECT_THROW(encoded->Decode(), std::runtime_error);
}

TEST(TimelineTest, SlotTimesBeyondTheTimeTypeAreRefused)
{
    // Byte 0x02 sets only bit 1, so the start of the second slot, one granularity after S, is the
    // time that must be computed.
    auto const bytes = std::make_shared<VectorByteBuffer>(std::vector<unsigned char>{0x02});
    // A granularity of 2^48 ms lands past the last representable time, 2^63 overflows when
    // multiplied, and a negative value read as unsigned is huge; each must throw
    // std::out_of_range.
    struct Case {
        char const* name;
        std::uint64_t granularity;
    } const cases[] = {
        {"past the year 9999", std::uint64_t{1} << 48},
        {"slot times granularity overflows", std::uint64_t{1} << 63},
        {"a negative frequency read as unsigned", static_cast<std::uint64_t>(std::int64_t{-1000})},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Timeline const timeline(1, S, At(3), Recording, Raw, bytes, 8, c.granularity);
        std::vector<TimeRange> ranges;
        EXPECT_THROW(timeline.GetTimeRangeInformation(ranges), std::out_of_range);
    }
    // The last millisecond the time type holds is still a slot start.
    pt::ptime const last(boost::gregorian::date(9999, 12, 31), pt::hours(24));
    // The slot is one millisecond shorter than the span from S to the last representable time.
    // With bits "01" the set slot starts 1 ms before that time, and its range is clipped at the
    // end.
    auto const slot = static_cast<std::uint64_t>((last - S).total_milliseconds()) - 1;
    EXPECT_EQ(Ranges(Timeline(1, S, last, Recording, Raw, bytes, 2, slot)),
              (std::vector<TimeRange>{{last - pt::milliseconds(1), last}}));
}

TEST(TimelineTest, ReSampling)
{
    // A coarser granularity ORs each group of source slots into one, the last group possibly
    // partial: "0001000001" in threes is 000, 100, 000, 1, giving 0101. A finer granularity
    // repeats each bit, twice for 500 ms and four times for 250 ms.
    struct Case {
        char const* bits;
        std::uint32_t granularity;
        char const* expected;
    } const cases[] = {
        {"0001000001", 3000, "0101"},
        {"1000000000", 3000, "1000"},
        {"0000000001", 3000, "0001"},
        {"0010000000", 3000, "1000"},
        {"0000000000", 3000, "0000"},
        {"1111111111", 5000, "11"},
        {"1100000111", 10000, "1"},
        {"101", 500, "110011"},
        {"011", 250, "000011111111"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.bits) + " to " + std::to_string(c.granularity));
        auto const source = FromBits(c.bits, 1000, At(10));
        // The result is a new timeline that keeps the ID, start and end, while the source's bits
        // stay as they were.
        auto const result = source->CompressTimeline(c.granularity);
        EXPECT_EQ(Text(result->GetTimelineBitset()), c.expected);
        EXPECT_EQ(result->GetEventGranularityMS(), c.granularity);
        EXPECT_EQ(result->GetID(), 7u);
        EXPECT_EQ(result->GetStartTimeUtc(), S);
        EXPECT_EQ(result->GetEndTimeUtc(), At(10));
        EXPECT_EQ(Text(source->GetTimelineBitset()), c.bits);
    }
}

TEST(TimelineTest, ReSamplingErrors)
{
    auto const timeline = FromBits("1111111111", 1000, At(10));
    // The same granularity returns the timeline itself.
    EXPECT_EQ(timeline->CompressTimeline(1000), timeline);
    // A finer granularity must divide the current one, and a coarser one must be a multiple of it;
    // 300 and 2500 fail these rules.
    ExpectRuntimeError([&] { timeline->CompressTimeline(300); }, "Invalid decompression factor");
    ExpectRuntimeError([&] { timeline->CompressTimeline(2500); }, "Invalid compression factor");
    // Finer slots stop at the bit limit instead of allocating without bound.
    auto const big = FromBits(std::string(1 << 20, '1'), 4000, At(10));
    // 2^20 bits at 4000 ms become 2^24 at 250 ms, which is allowed, and 2^25 at 125 ms, which is
    // refused.
    EXPECT_NO_THROW(big->CompressTimeline(250));
    EXPECT_THROW(big->CompressTimeline(125), std::runtime_error);
}

TEST(TimelineTest, ReSamplingAnEncodedTimelineKeepsItsEncoding)
{
    auto const raw = FromBits("0001000001", 1000, At(10));
    // The result stays RLE16 and decodes to the same bits as re-sampling the raw form.
    auto const encoded = raw->Encode(std::make_shared<RLE16Codec>());
    auto const result = encoded->CompressTimeline(3000);
    EXPECT_EQ(result->GetTimelineEncoding(), TimelineEventEncoding::RLE16);
    EXPECT_EQ(Text(result->Decode()->GetTimelineBitset()), "0101");
}

TEST(TimelineTest, EncodeAndDecode)
{
    auto const raw = FromBits("1111111100000000000000000000000000000000", 1000, At(40));
    // A raw timeline decodes to itself and has no codec.
    EXPECT_EQ(raw->Decode(), raw);
    EXPECT_FALSE(raw->IsEncoded());
    EXPECT_EQ(raw->GetCodec(), nullptr);
    for (auto encoding : {TimelineEventEncoding::RLE8, TimelineEventEncoding::RLE16, TimelineEventEncoding::RLE32}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        auto const codec = TimelineDataCodecFactory::CreateCodec(encoding);
        auto const encoded = raw->Encode(codec);
        EXPECT_TRUE(encoded->IsEncoded());
        EXPECT_EQ(encoded->GetTimelineEncoding(), encoding);
        EXPECT_EQ(encoded->GetCodec()->GetType(), encoding);
        // Encoded bit counts are whole bytes, since every token width is a multiple of 8.
        EXPECT_EQ(encoded->GetNumBits() % 8, 0u);
        EXPECT_EQ(encoded->GetID(), raw->GetID());
        EXPECT_EQ(encoded->GetStartTimeUtc(), S);
        EXPECT_EQ(encoded->GetEndTimeUtc(), At(40));
        // Encoding with the codec already in use returns the same timeline.
        EXPECT_EQ(encoded->Encode(codec), encoded);
        auto const decoded = encoded->Decode();
        EXPECT_FALSE(decoded->IsEncoded());
        EXPECT_EQ(decoded->GetTimelineBitset(), raw->GetTimelineBitset());
        EXPECT_EQ(Ranges(*decoded), (std::vector<TimeRange>{{At(0), At(8)}}));
    }
    auto const rle8 = raw->Encode(std::make_shared<RLE8Codec>());
    // 0x11 is 1 | 8 << 1, the eight set bits, and 0x40 is 0 | 32 << 1, the 32 clear bits; the text
    // lists each byte low bit first.
    EXPECT_EQ(Text(rle8->GetTimelineBitset()), "1000100000000010"); // 0x11, 0x40
    // Re-encoding in another format, a null codec and an encoding value outside the enumeration
    // each fail with their own message.
    ExpectRuntimeError([&] { rle8->Encode(std::make_shared<RLE16Codec>()); }, "Already encoded in different format");
    ExpectRuntimeError([&] { raw->Encode(nullptr); }, "null codec supplied");
    ExpectRuntimeError([&] { FromBits("1", 1000, At(1), static_cast<TimelineEventEncoding>(9))->Decode(); },
                       "Codec unsupported!");
}

TEST(TimelineTest, EncodedTimelinesRefuseRawOperations)
{
    // FromBits with RLE8 takes the given bits as tokens that are already encoded.
    auto const encoded = FromBits("00010001", 1000, At(4), TimelineEventEncoding::RLE8);
    // Ranges, adding, sizing and merging are all refused until Decode is called.
    ExpectRuntimeError([&] { Ranges(*encoded); }, "Timeline encoded, decode first");
    ExpectRuntimeError([&] { encoded->AddRange(At(4), At(6)); }, "Cannot add to encoded data stream");
    ExpectRuntimeError([&] { encoded->GetTimelineSize(At(4), At(6)); }, "Cannot add to encoded data stream");
    ExpectRuntimeError([&] { encoded->AddTimeline(FromBits("1", 1000, At(1))); },
                       "Cannot add timeline to encoded timeline");
    // The one token, byte 0x88, stands for 68 clear bits.
    EXPECT_EQ(Text(encoded->Decode()->GetTimelineBitset()), std::string(68, '0'));
}

TEST(TimelineTest, Merging)
{
    // Five set slots; the later timeline starts 3 s after this one ends, so merging writes 3 clear
    // slots before its "10".
    auto const timeline = std::make_shared<Timeline>(1, Recording, 1000, Raw, At(0), At(5));
    auto const later = std::make_shared<Timeline>(2, At(8), At(10), Recording, Raw,
                                                  std::make_shared<Bitset>(Bits("10")), 1000);
    timeline->AddTimeline(later);
    EXPECT_EQ(Text(timeline->GetTimelineBitset()), "1111100010");
    EXPECT_EQ(timeline->GetEndTimeUtc(), At(10));
    EXPECT_EQ(Ranges(*timeline), (std::vector<TimeRange>{{At(0), At(5)}, {At(8), At(9)}}));

    // An encoded one is merged in its decoded form; too few bits are padded with set bits.
    auto const encoded = FromBits("01", 1000, At(14))->Encode(std::make_shared<RLE8Codec>());
    // The encoded "01" is tokens 0x02 and 0x03, which decode to two bits, while 10 s to 14 s spans
    // four slots, so two set slots follow and 0111 is appended.
    auto const shortOne = std::make_shared<Timeline>(3, At(10), At(14), Recording, TimelineEventEncoding::RLE8,
                                                     std::make_shared<Bitset>(encoded->GetTimelineBitset()), 1000);
    timeline->AddTimeline(shortOne);
    EXPECT_EQ(Text(timeline->GetTimelineBitset()), "11111000100111");
    EXPECT_EQ(timeline->GetEndTimeUtc(), At(14));

    // Merging a timeline into itself adds nothing.
    timeline->AddTimeline(timeline);
    EXPECT_EQ(timeline->GetNumBits(), 14u);
}

TEST(TimelineTest, MergingIntoAnEmptyTimeline)
{
    // Merging into a timeline with no start takes the other timeline's bits, start and end.
    auto const empty = std::make_shared<Timeline>(1, Recording, 1000, Raw, pt::ptime(), pt::ptime());
    empty->AddTimeline(FromBits("0110", 1000, At(4)));
    EXPECT_EQ(Text(empty->GetTimelineBitset()), "0110");
    EXPECT_EQ(empty->GetStartTimeUtc(), S);
    EXPECT_EQ(empty->GetEndTimeUtc(), At(4));
}

TEST(TimelineTest, MergingRefusesOtherKinds)
{
    auto const timeline = FromBits("1", 1000, At(1));
    // Merging requires equal granularity, equal event type and a non-null timeline.
    ExpectRuntimeError([&] { timeline->AddTimeline(FromBits("1", 2000, At(3))); }, "Invalid timeline added");
    auto const otherType = std::make_shared<Timeline>(1, S, At(3), TimelineEventType{4}, Raw,
                                                      std::make_shared<Bitset>(Bits("111")), 1000);
    ExpectRuntimeError([&] { timeline->AddTimeline(otherType); }, "Invalid timeline added");
    ExpectRuntimeError([&] { timeline->AddTimeline(nullptr); }, "Invalid timeline added");
}

TEST(TimelineTest, MergeBeyondTheSlotLimitRestartsTheTimeline)
{
    auto const timeline = FromBits("1", 1000, At(1));
    // The gap from 1 s to the limit is more slots than MaxMergeSlots allows. The timeline
    // therefore restarts empty, dropping both its own bits and the added ones, with start and end
    // at the added timeline's end.
    auto const limit = static_cast<double>(Timeline::MaxMergeSlots);
    timeline->AddTimeline(std::make_shared<Timeline>(2, At(limit), At(limit + 2), Recording, Raw,
                                                     std::make_shared<Bitset>(Bits("11")), 1000));
    EXPECT_EQ(timeline->GetNumBits(), 0u);
    EXPECT_EQ(timeline->GetStartTimeUtc(), At(limit + 2));
    EXPECT_EQ(timeline->GetEndTimeUtc(), At(limit + 2));
}

TEST(TimelineTest, SharedOwnershipAndCopies)
{
    // This timeline is not owned by a shared_ptr, so the calls that return a shared pointer to
    // itself throw std::bad_weak_ptr.
    Timeline unowned(1, Recording, 1000, Raw, At(0), At(2));
    EXPECT_THROW(unowned.GetUnifiedTimeline(), std::bad_weak_ptr);
    EXPECT_THROW(unowned.Decode(), std::bad_weak_ptr);

    auto const owned = std::make_shared<Timeline>(unowned);
    EXPECT_EQ(owned->GetUnifiedTimeline(), owned);
    std::vector<std::shared_ptr<ITimelineData>> entries;
    // A single timeline is its own unified timeline and its only entry, while the composite calls
    // for removing or fetching an entry throw.
    EXPECT_EQ(owned->GetTimelineEntries(entries), 1u);
    EXPECT_EQ(entries, (std::vector<std::shared_ptr<ITimelineData>>{owned}));
    EXPECT_EQ(owned->GetCount(), 1u);

    // The copy shares the bit set.
    unowned.AddRange(At(2), At(3));
    EXPECT_EQ(owned->GetNumBits(), 3u);
    // The end time is held per object, so the copy still ends at 2 s while it sees three bits.
    EXPECT_EQ(owned->GetEndTimeUtc(), At(2));

    ExpectRuntimeError([&] { owned->RemoveTimeline(0); }, "Composite operation not supported");
    ExpectRuntimeError([&] { owned->GetTimeline(0); }, "Composite operation not supported");
}

TEST(TimelineTest, ReadersRunBesideAWriter)
{
    // The timeline starts with one 1 s slot; the writer then adds 500 ranges of 2 s, from 3i to 3i
    // + 2, while three threads read.
    auto const timeline = std::make_shared<Timeline>(1, Recording, 1000, Raw, At(0), At(1));
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    std::atomic<int> failures{0};
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            std::size_t lastBits = 0;
            while (!done.load()) {
                std::vector<TimeRange> ranges;
                // Ranges and bit count come from separate calls, so each result is checked alone:
                // ranges must be well formed, and the count must never shrink.
                timeline->GetTimeRangeInformation(ranges);
                auto const bits = timeline->GetNumBits();
                // Ranges are whole: each starts before it ends, and bits only grow.
                for (auto const& range : ranges) {
                    failures += range.endTime < range.startTime ? 1 : 0;
                }
                failures += bits < lastBits ? 1 : 0;
                lastBits = bits;
            }
        });
    }
    for (int i = 1; i <= 500; ++i) {
        timeline->AddRange(At(3 * i), At(3 * i + 2));
    }
    done = true;
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(failures.load(), 0);
    // The last range ends at 1502 s, one bit per second. Clear slots separate each added range
    // from the one before, so together with the first slot there are 501 ranges.
    EXPECT_EQ(timeline->GetNumBits(), 1502u);
    EXPECT_EQ(Ranges(*timeline).size(), 501u);
}

} // namespace
} // namespace Halvoran::Application::Core::Timeline
