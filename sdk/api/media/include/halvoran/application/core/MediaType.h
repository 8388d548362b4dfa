// Media type, major class and packet hash kind, with their text names, JSON
// forms and stream printers.
//
// The numbers of `MediaType` and `MediaMajor` equal those of the WebSocket
// API enumerations of the same names, so values cross between the media model
// and the wire unchanged. Everything here is stateless and thread-safe.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Halvoran::Application::Core {

enum class MediaType : std::int32_t {
    unknown = 0,
    h264 = 1,
    h265 = 2,
    jpeg = 3,
    mjpeg = 4,
    mpeg4 = 5,
    alaw = 6,
    mulaw = 7,
    g726 = 8,
    aac = 9,
    pattern = 10,
    timeline_raw = 11,
    timeline_rle8 = 12,
    timeline_rle16 = 13,
    composite = 14,
    metadata = 15,
    audioraw = 16,
    videoraw = 17,
    vp9 = 18,
    metadata_onvif = 19,
    metadata_onvif_gzip = 20,
    metadata_onvif_exi_onvif = 21,
    metadata_onvif_exi_exi = 22,
};

enum class MediaMajor : std::int32_t {
    unknown = 0,
    video = 1,
    audio = 2,
    data = 3,
    composite = 4,
};

enum class CryptographicHashAlgorithm : std::int32_t {
    None = 0,
    SHA256 = 1,
};

struct MediaAttributesHelpers {
    // The type's name; a value outside the table gives "unknown".
    static std::string FromMediaType(MediaType type);
    // Case-insensitive look-up of a full name; an unknown name gives `unknown`.
    static MediaType ToMediaType(std::string const& name);
    static std::string FromMediaMajor(MediaMajor major);
    static MediaMajor ToMediaMajor(std::string const& name);

    static bool MediaTypeIsVideo(MediaType type);
    static bool MediaTypeIsAudio(MediaType type);
    static bool MediaTypeIsData(MediaType type);
    // Video, audio or data; anything else (composite included) is `unknown`.
    static MediaMajor MediaTypeToMajorType(MediaType type);
};

std::ostream& operator<<(std::ostream& os, MediaType const& type);
std::ostream& operator<<(std::ostream& os, MediaMajor const& major);

void to_json(nlohmann::json& j, MediaType const& type);
void from_json(nlohmann::json const& j, MediaType& type);
void to_json(nlohmann::json& j, MediaMajor const& major);
void from_json(nlohmann::json const& j, MediaMajor& major);
// Written as "None" or "SHA256"; read from those texts or the integers 0 and 1.
// Anything else throws std::runtime_error.
void to_json(nlohmann::json& j, CryptographicHashAlgorithm const& algorithm);
void from_json(nlohmann::json const& j, CryptographicHashAlgorithm& algorithm);

} // namespace Halvoran::Application::Core
