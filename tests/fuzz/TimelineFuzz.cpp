// Timelines as the recorder sends them: run-length or raw bits with a bit
// count, a span and a slot length, decoded and turned into time ranges; then
// rebuilt from those ranges, encoded and decoded again.
#include <halvoran/application/core/VectorByteBuffer.h>
#include <halvoran/application/core/timeline/Timeline.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// Copies up to sizeof(T) bytes from the front of the input, in host byte order, and advances past
// them. When fewer bytes remain, the missing ones stay zero, so even an empty input yields a value
// for every field.
template <typename T>
T Take(std::uint8_t const*& data, std::size_t& size)
{
    T value{};
    auto const n = std::min(size, sizeof(T));
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    namespace tl = Halvoran::Application::Core::Timeline;
    namespace pt = boost::posix_time;
    using Halvoran::Application::Core::VectorByteBuffer;
    // The modulo keeps the encoding within the values 0 to 3.
    auto const encoding = static_cast<tl::TimelineEventEncoding>(Take<std::uint8_t>(data, size) % 4);
    auto const bits = Take<std::uint16_t>(data, size);
    auto const granularity = Take<std::uint64_t>(data, size);
    auto const startMs = Take<std::uint32_t>(data, size);
    auto const spanMs = Take<std::uint32_t>(data, size);
    // A fixed base date plus up to 2^32−1 ms, so the input shifts the start by at most about 49.7
    // days.
    pt::ptime const start = pt::ptime(boost::gregorian::date(2024, 1, 1)) + pt::milliseconds(startMs);
    // Whatever follows the 19 header bytes becomes the timeline's data.
    auto const bytes = std::make_shared<VectorByteBuffer>(std::vector<unsigned char>(data, data + size));
    // runtime_error and logic_error count as the Timeline rejecting bad input; any other exception
    // reaches the fuzzer as a finding.
    try {
        auto const timeline = std::make_shared<tl::Timeline>(1, start, start + pt::milliseconds(spanMs),
                                                             tl::TimelineEventType{0}, encoding, bytes, bits,
                                                             granularity);
        // Only an encoded timeline needs Decode; a raw one is read as it stands.
        auto const decoded = timeline->IsEncoded() ? timeline->Decode() : timeline;
        std::vector<tl::TimeRange> ranges;
        decoded->GetTimeRangeInformation(ranges);

        // The ranges are added to an unencoded timeline. Each RLE codec must then encode it and
        // decode it back to the same bitset, or the run traps.
        auto const rebuilt = std::make_shared<tl::Timeline>(2, tl::TimelineEventType{0}, granularity,
                                                            tl::TimelineEventEncoding::None, start, start);
        for (auto const& range : ranges)
            rebuilt->AddRange(range.startTime, range.endTime);
        for (auto const codec : {tl::TimelineEventEncoding::RLE8, tl::TimelineEventEncoding::RLE16,
                                 tl::TimelineEventEncoding::RLE32}) {
            auto const encoded = rebuilt->Encode(tl::TimelineDataCodecFactory::CreateCodec(codec));
            if (encoded->Decode()->GetTimelineBitset() != rebuilt->GetTimelineBitset())
                __builtin_trap();
        }
        // granularity * 2 is cut to 32 bits, so large granularities wrap.
        rebuilt->CompressTimeline(static_cast<std::uint32_t>(granularity * 2));
    } catch (std::runtime_error const&) {
    } catch (std::logic_error const&) {
    }
    return 0;
}
