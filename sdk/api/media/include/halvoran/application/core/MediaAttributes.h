// The format of a media stream: type, picture size, rates and audio layout.
//
// A plain value: fourteen signed 32-bit fields, stored unchecked.
#pragma once

#include "halvoran/application/core/MediaType.h"

#include <cstdint>
#include <iosfwd>

namespace Halvoran::Application::Core {

// Codec-library numbers carried through unchanged; -1 means not set.
enum class PixelFormat : std::int32_t {};
enum class SampleFormat : std::int32_t {};
namespace AudioLayout {
// Like the two format enumerations above, it has no enumerators, so any 32-bit number converts in
// by brace or static_cast and comes back out unchanged.
enum class ChannelLayout : std::int32_t {};
}

// MediaDescription derives from this, so every getter and setter here also works on a description.
class MediaAttributes {
public:
    MediaAttributes() = default;
    MediaAttributes(MediaType type, int width, int height, int bitrate, int frameRateX10, int encodingInterval,
                    int qualityFactor);

    // Exchanges every field; noexcept holds because all fields are plain integers or integer-based
    // enumerations.
    void swap(MediaAttributes& other) noexcept;

    MediaType GetMediaType() const { return m_type; }
    void SetMediaType(MediaType type) { m_type = type; }
    int GetBitPerSample() const { return m_bitsPerSample; }
    void SetBitPerSample(int value) { m_bitsPerSample = value; }
    int GetSampleNumber() const { return m_sampleNumber; }
    void SetSampleNumber(int value) { m_sampleNumber = value; }
    int GetFrameRatex10() const { return m_frameRateX10; }
    void SetFrameRatex10(int value) { m_frameRateX10 = value; }
    int GetWidth() const { return m_width; }
    void SetWidth(int value) { m_width = value; }
    int GetHeight() const { return m_height; }
    void SetHeight(int value) { m_height = value; }
    int Bitrate() const { return m_bitRate; }
    void SetBitrate(int value) { m_bitRate = value; }
    int ClockFrequency() const { return m_clockFrequency; }
    void SetClockFrequency(int value) { m_clockFrequency = value; }
    int ChannelNumber() const { return m_channelNumber; }
    void SetChannelNumber(int value) { m_channelNumber = value; }
    int QualityFactor() const { return m_qualityFactor; }
    void SetQualityFactor(int value) { m_qualityFactor = value; }
    int EncodingInterval() const { return m_encodingInterval; }
    void SetEncodingInterval(int value) { m_encodingInterval = value; }
    PixelFormat GetPixelFormat() const { return m_pixFmt; }
    void SetPixelFormat(PixelFormat value) { m_pixFmt = value; }
    SampleFormat GetSampleFormat() const { return m_sampleFormat; }
    void SetSampleFormat(SampleFormat value) { m_sampleFormat = value; }
    AudioLayout::ChannelLayout GetChannelLayout() const { return m_channelLayout; }
    void SetChannelLayout(AudioLayout::ChannelLayout value) { m_channelLayout = value; }

    // Compares all fields in declaration order, so two formats that differ only in, say, channel
    // layout or pixel format are unequal.
    bool operator==(MediaAttributes const& other) const = default;

    bool IsVideo() const;
    bool IsAudio() const;
    bool IsData() const;
    bool IsComposite() const;
    // Everything but raw audio and raw video counts as encoded, `unknown` too.
    bool IsEncoded() const;
    // Like MediaTypeToMajorType, except that composite gives `composite`.
    MediaMajor GetMajorType() const;

private:
    // Starts as unknown, so a default-built value already reports IsEncoded() true and
    // GetMajorType() unknown.
    MediaType m_type = MediaType::unknown;
    int m_bitsPerSample = 0;
    int m_sampleNumber = 0;
    int m_frameRateX10 = 0;
    int m_width = 0;
    int m_height = 0;
    int m_bitRate = 0;
    int m_clockFrequency = 0;
    // The one count that starts at 1 rather than 0.
    int m_channelNumber = 1;
    int m_qualityFactor = 0;
    int m_encodingInterval = 0;
    // Both formats start at the -1 not-set marker; the setters accept any value, so -1 may also be
    // stored again later.
    PixelFormat m_pixFmt = PixelFormat{-1};
    SampleFormat m_sampleFormat = SampleFormat{-1};
    // Starts at 4, not at the -1 not-set marker, so a fresh value always carries a layout.
    AudioLayout::ChannelLayout m_channelLayout = AudioLayout::ChannelLayout{4};
};

// Lets an unqualified swap call on two attribute values find the member swap by argument-dependent
// lookup.
inline void swap(MediaAttributes& a, MediaAttributes& b) noexcept { a.swap(b); }

// One line without line end: "m_type: h264 m_bitsPerSample: 0 ...".
std::ostream& operator<<(std::ostream& os, MediaAttributes const& attributes);

} // namespace Halvoran::Application::Core
