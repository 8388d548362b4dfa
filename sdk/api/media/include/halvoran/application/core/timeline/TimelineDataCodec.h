// The run-length codecs of timeline bit streams (RLE8, RLE16, RLE32) and the
// factory that picks one by encoding. Codecs hold no state but their width.
#pragma once

#include "halvoran/application/core/timeline/ITimelineData.h"

#include <memory>

namespace Halvoran::Application::Core::Timeline {

class ITimelineDataCodec {
public:
    virtual std::shared_ptr<Bitset> Encode(std::shared_ptr<Bitset> bits) = 0;
    virtual std::shared_ptr<Bitset> Decode(std::shared_ptr<Bitset> bits) = 0;
    virtual TimelineEventEncoding GetType() const = 0;
    virtual ~ITimelineDataCodec() = default;
};

// Encode and Decode hand back a null or empty stream unchanged.
class RLECodecBase : public ITimelineDataCodec {
public:
    std::shared_ptr<Bitset> Encode(std::shared_ptr<Bitset> bits) override;
    std::shared_ptr<Bitset> Decode(std::shared_ptr<Bitset> bits) override;

protected:
    explicit RLECodecBase(int width) : m_width(width) {}

private:
    int m_width;
};

class RLE8Codec : public RLECodecBase {
public:
    RLE8Codec() : RLECodecBase(8) {}
    TimelineEventEncoding GetType() const override { return TimelineEventEncoding::RLE8; }
};

class RLE16Codec : public RLECodecBase {
public:
    RLE16Codec() : RLECodecBase(16) {}
    TimelineEventEncoding GetType() const override { return TimelineEventEncoding::RLE16; }
};

class RLE32Codec : public RLECodecBase {
public:
    RLE32Codec() : RLECodecBase(32) {}
    TimelineEventEncoding GetType() const override { return TimelineEventEncoding::RLE32; }
};

struct TimelineDataCodecFactory {
    // A new codec for the encoding; null for no encoding or an unknown one.
    static std::shared_ptr<ITimelineDataCodec> CreateCodec(TimelineEventEncoding encoding);
};

} // namespace Halvoran::Application::Core::Timeline
