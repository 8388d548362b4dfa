/*
 * Tests MediaAttributes: its defaults, the order of the seven-argument constructor, and how each
 * media type sorts into a major class and into raw versus encoded. It also checks that equality
 * compares fields beyond the constructor's, and the exact one-line text the stream operator
 * prints.
 */
#include "halvoran/application/core/MediaAttributes.h"

#include <gtest/gtest.h>

#include <sstream>

namespace Halvoran::Application::Core {
namespace {

TEST(MediaAttributesTest, Defaults)
{
    MediaAttributes const a;
    EXPECT_EQ(a.GetMediaType(), MediaType::unknown);
    EXPECT_EQ(a.ChannelNumber(), 1);
    // Pixel and sample formats default to -1 and the channel layout to 4, compared as plain ints.
    EXPECT_EQ(static_cast<int>(a.GetPixelFormat()), -1);
    EXPECT_EQ(static_cast<int>(a.GetSampleFormat()), -1);
    EXPECT_EQ(static_cast<int>(a.GetChannelLayout()), 4);
    EXPECT_EQ(a.GetWidth(), 0);
    // Even the unknown type reports encoded. Among the cases below, only the two raw types report
    // not encoded.
    EXPECT_TRUE(a.IsEncoded());
    EXPECT_EQ(a.GetMajorType(), MediaMajor::unknown);
}

TEST(MediaAttributesTest, SevenArgumentConstructorPlacesEachArgument)
{
    // Argument order is type, width, height, bitrate, frame rate times ten, encoding interval and
    // quality factor. Fields the constructor does not take keep their defaults.
    MediaAttributes const a(MediaType::h264, 1920, 1080, 4000, 250, 30, 80);
    EXPECT_EQ(a.GetMediaType(), MediaType::h264);
    EXPECT_EQ(a.GetWidth(), 1920);
    EXPECT_EQ(a.GetHeight(), 1080);
    EXPECT_EQ(a.Bitrate(), 4000);
    EXPECT_EQ(a.GetFrameRatex10(), 250);
    EXPECT_EQ(a.EncodingInterval(), 30);
    EXPECT_EQ(a.QualityFactor(), 80);
    EXPECT_EQ(a.GetBitPerSample(), 0);
    EXPECT_EQ(a.ClockFrequency(), 0);
    EXPECT_EQ(a.ChannelNumber(), 1);
    EXPECT_EQ(static_cast<int>(a.GetChannelLayout()), 4);
}

TEST(MediaAttributesTest, ClassesOfTypes)
{
    struct Case {
        MediaType type;
        MediaMajor major;
        bool composite;
        bool encoded;
    } const cases[] = {
        {MediaType::unknown, MediaMajor::unknown, false, true},
        {MediaType::h264, MediaMajor::video, false, true},
        {MediaType::videoraw, MediaMajor::video, false, false},
        {MediaType::audioraw, MediaMajor::audio, false, false},
        {MediaType::aac, MediaMajor::audio, false, true},
        {MediaType::timeline_rle8, MediaMajor::data, false, true},
        {MediaType::composite, MediaMajor::composite, true, true},
        {static_cast<MediaType>(40), MediaMajor::unknown, false, true},
    };
    for (auto const& c : cases) {
        // Labels each case in failure output by the type's printed name.
        SCOPED_TRACE(MediaAttributesHelpers::FromMediaType(c.type));
        MediaAttributes a;
        a.SetMediaType(c.type);
        EXPECT_EQ(a.GetMajorType(), c.major);
        EXPECT_EQ(a.IsComposite(), c.composite);
        EXPECT_EQ(a.IsEncoded(), c.encoded);
        EXPECT_EQ(a.IsVideo(), c.major == MediaMajor::video);
        EXPECT_EQ(a.IsAudio(), c.major == MediaMajor::audio);
        EXPECT_EQ(a.IsData(), c.major == MediaMajor::data);
    }
}

TEST(MediaAttributesTest, EqualityComparesEveryField)
{
    MediaAttributes a(MediaType::aac, 0, 0, 64000, 0, 0, 0);
    MediaAttributes b = a;
    EXPECT_EQ(a, b);
    // The sample number and channel layout are not constructor arguments, yet changing either one
    // breaks equality.
    b.SetSampleNumber(1024);
    EXPECT_FALSE(a == b);
    b = a;
    b.SetChannelLayout(AudioLayout::ChannelLayout{3});
    EXPECT_FALSE(a == b);
}

TEST(MediaAttributesTest, PrintsEveryFieldOnOneLine)
{
    MediaAttributes a(MediaType::h264, 640, 480, 1000, 150, 1, 2);
    a.SetClockFrequency(90000);
    std::ostringstream os;
    os << a;
    // The exact text is pinned, so changing the field order, the names or the way formats print as
    // ints breaks this test.
    EXPECT_EQ(os.str(),
              "m_type: h264 m_bitsPerSample: 0 m_sampleNumber: 0 m_frameRateX10: 150 m_width: 640 m_height: 480 "
              "m_bitRate: 1000 m_clockFrequency: 90000 m_channelNumber: 1 m_qualityFactor: 2 "
              "m_encodingInterval: 1 m_pixFmt: -1 m_sampleFormat: -1 m_channelLayout: 4");
}

} // namespace
} // namespace Halvoran::Application::Core
