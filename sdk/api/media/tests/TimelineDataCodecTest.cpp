/*
 * Checks that the codec factory gives one codec per run-length encoding, each reporting its type
 * and producing the same bytes as RunLengthEncoding at its width. An empty bit set comes back as
 * the same pointer, and null comes back as null. None and values outside the enumeration give no
 * codec.
 */
#include "halvoran/application/core/timeline/TimelineDataCodec.h"

#include "halvoran/application/core/RunLengthEncoding.h"

#include <gtest/gtest.h>

#include <memory>

namespace Halvoran::Application::Core {
namespace {

using Bitset = boost::dynamic_bitset<unsigned char>;

Bitset Bits(std::size_t count, bool value)
{
    Bitset bits(count);
    if (value) {
        bits.set();
    }
    return bits;
}

TEST(TimelineDataCodecTest, FactoryAndTypes)
{
    using Timeline::TimelineEventEncoding;
    using Timeline::TimelineDataCodecFactory;
    struct Case {
        TimelineEventEncoding encoding;
        int width;
    } const cases[] = {
        {TimelineEventEncoding::RLE8, 8},
        {TimelineEventEncoding::RLE16, 16},
        {TimelineEventEncoding::RLE32, 32},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.width);
        auto const codec = TimelineDataCodecFactory::CreateCodec(c.encoding);
        ASSERT_NE(codec, nullptr);
        EXPECT_EQ(codec->GetType(), c.encoding);
        // 40000 set bits are longer than one 8- or 16-bit token can hold, so those widths split
        // the run over several tokens, while a single 32-bit token covers it.
        auto const bits = std::make_shared<Bitset>(Bits(40000, true));
        auto const encoded = codec->Encode(bits);
        EXPECT_EQ(*encoded, *RunLengthEncoding::Encode(*bits, c.width));
        EXPECT_EQ(*codec->Decode(encoded), *bits);

        auto const empty = std::make_shared<Bitset>();
        EXPECT_EQ(codec->Encode(empty), empty);
        EXPECT_EQ(codec->Decode(empty), empty);
        EXPECT_EQ(codec->Encode(nullptr), nullptr);
    }
    EXPECT_EQ(TimelineDataCodecFactory::CreateCodec(TimelineEventEncoding::None), nullptr);
    EXPECT_EQ(TimelineDataCodecFactory::CreateCodec(static_cast<TimelineEventEncoding>(9)), nullptr);
}

} // namespace
} // namespace Halvoran::Application::Core
