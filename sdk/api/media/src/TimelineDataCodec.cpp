/*
 * Wraps run-length encoding of a bitset behind a codec interface, and maps each of the three RLE
 * timeline encodings to its own codec class. Encode and Decode return null or empty input
 * unchanged, and hand anything else to RunLengthEncoding with the codec's m_width.
 */
#include "halvoran/application/core/timeline/TimelineDataCodec.h"

#include "halvoran/application/core/RunLengthEncoding.h"

namespace Halvoran::Application::Core::Timeline {

std::shared_ptr<Bitset> RLECodecBase::Encode(std::shared_ptr<Bitset> bits)
{
    if (!bits || bits->empty()) {
        return bits;
    }
    return RunLengthEncoding::Encode(*bits, m_width);
}

std::shared_ptr<Bitset> RLECodecBase::Decode(std::shared_ptr<Bitset> bits)
{
    if (!bits || bits->empty()) {
        return bits;
    }
    return RunLengthEncoding::Decode(*bits, m_width);
}

std::shared_ptr<ITimelineDataCodec> TimelineDataCodecFactory::CreateCodec(TimelineEventEncoding encoding)
{
    switch (encoding) {
    case TimelineEventEncoding::RLE16:
        return std::make_shared<RLE16Codec>();
    case TimelineEventEncoding::RLE8:
        return std::make_shared<RLE8Codec>();
    case TimelineEventEncoding::RLE32:
        return std::make_shared<RLE32Codec>();
    // Unknown encodings get no codec, so callers must check the result for null.
    default:
        return nullptr;
    }
}

} // namespace Halvoran::Application::Core::Timeline
