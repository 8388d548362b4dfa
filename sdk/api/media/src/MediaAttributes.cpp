/*
 * Describes one media stream's type and coding settings and classifies it. The type maps to a
 * major kind and to an encoded or raw state, and the stream operator prints every field on one
 * line.
 */
#include "halvoran/application/core/MediaAttributes.h"

#include <ostream>
#include <utility>

namespace Halvoran::Application::Core {

MediaAttributes::MediaAttributes(MediaType type, int width, int height, int bitrate, int frameRateX10,
                                 int encodingInterval, int qualityFactor)
    : m_type(type),
      m_frameRateX10(frameRateX10),
      m_width(width),
      m_height(height),
      m_bitRate(bitrate),
      m_qualityFactor(qualityFactor),
      m_encodingInterval(encodingInterval)
{
}

// std::swap on the whole object goes through a temporary built by move construction, then two move
// assignments.
void MediaAttributes::swap(MediaAttributes& other) noexcept { std::swap(*this, other); }

bool MediaAttributes::IsVideo() const { return MediaAttributesHelpers::MediaTypeIsVideo(m_type); }
bool MediaAttributes::IsAudio() const { return MediaAttributesHelpers::MediaTypeIsAudio(m_type); }
bool MediaAttributes::IsData() const { return MediaAttributesHelpers::MediaTypeIsData(m_type); }
bool MediaAttributes::IsComposite() const { return m_type == MediaType::composite; }

// Only raw audio and raw video count as unencoded, so composite, data and every other type report
// encoded.
bool MediaAttributes::IsEncoded() const
{
    return m_type != MediaType::audioraw && m_type != MediaType::videoraw;
}

// Tests video, audio, data and composite in that order and returns the first match. A type that
// none of them accepts is unknown.
MediaMajor MediaAttributes::GetMajorType() const
{
    if (IsVideo()) {
        return MediaMajor::video;
    }
    if (IsAudio()) {
        return MediaMajor::audio;
    }
    if (IsData()) {
        return MediaMajor::data;
    }
    if (IsComposite()) {
        return MediaMajor::composite;
    }
    return MediaMajor::unknown;
}

// Prints each field as a label followed by its value. The type is printed through FromMediaType,
// and pixel format, sample format and channel layout are printed as int32 numbers.
std::ostream& operator<<(std::ostream& os, MediaAttributes const& a)
{
    return os << "m_type: " << MediaAttributesHelpers::FromMediaType(a.GetMediaType())
              << " m_bitsPerSample: " << a.GetBitPerSample()
              << " m_sampleNumber: " << a.GetSampleNumber()
              << " m_frameRateX10: " << a.GetFrameRatex10()
              << " m_width: " << a.GetWidth()
              << " m_height: " << a.GetHeight()
              << " m_bitRate: " << a.Bitrate()
              << " m_clockFrequency: " << a.ClockFrequency()
              << " m_channelNumber: " << a.ChannelNumber()
              << " m_qualityFactor: " << a.QualityFactor()
              << " m_encodingInterval: " << a.EncodingInterval()
              << " m_pixFmt: " << static_cast<std::int32_t>(a.GetPixelFormat())
              << " m_sampleFormat: " << static_cast<std::int32_t>(a.GetSampleFormat())
              << " m_channelLayout: " << static_cast<std::int32_t>(a.GetChannelLayout());
}

} // namespace Halvoran::Application::Core
