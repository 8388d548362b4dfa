/*
 * Converts MediaType and MediaMajor values to and from lowercase names, sorts each media type into
 * video, audio or data, and builds stream and JSON conversions on those names. It also gives JSON
 * conversions for CryptographicHashAlgorithm. Name lookups lower-case the input with the global
 * locale and match it against fixed tables whose index is the enum value. Unknown names and
 * out-of-range numbers fall back to the unknown entry, while the hash algorithm conversions throw
 * on anything but their two known values.
 */
#include "halvoran/application/core/MediaType.h"

#include <halvoran/utility/JsonNesting.h>

#include <array>
#include <locale>
#include <ostream>
#include <stdexcept>
#include <string_view>

namespace Halvoran::Application::Core {

namespace {

// Position i is cast to MediaType i in both directions, so this order must follow the enum
// numbering; "h264" at index 1 is MediaType 1.
constexpr std::array<std::string_view, 23> kTypeNames = {
    "unknown",        "h264",           "h265",
    "jpeg",           "mjpeg",          "mpeg4",
    "alaw",           "mulaw",          "g726",
    "aac",            "pattern",        "timeline_raw",
    "timeline_rle8",  "timeline_rle16", "composite",
    "metadata",       "audioraw",       "videoraw",
    "vp9",            "metadata_onvif", "metadata_onvif_gzip",
    "metadata_onvif_exi_onvif", "metadata_onvif_exi_exi",
};

constexpr std::array<std::string_view, 5> kMajorNames = {
    "unknown", "video", "audio", "data", "composite",
};

constexpr std::string_view kUnrecognisedHash = "Unrecognised CryptographicHashAlgorithm value: ";

std::string Lowered(std::string const& text)
{
    // A default-constructed locale is a copy of the global one, so case folding follows whatever
    // global locale the program has set.
    std::locale const locale;
    std::string lowered;
    lowered.reserve(text.size());
    for (char c : text) {
        lowered.push_back(std::tolower(c, locale));
    }
    return lowered;
}

std::int32_t Number(MediaType type) { return static_cast<std::int32_t>(type); }

} // namespace

std::string MediaAttributesHelpers::FromMediaType(MediaType type)
{
    auto const n = Number(type);
    // Values outside the table, such as a negative number cast to the enum, give "unknown" rather
    // than indexing past the array.
    if (n < 0 || n >= static_cast<std::int32_t>(kTypeNames.size())) {
        return std::string(kTypeNames[0]);
    }
    return std::string(kTypeNames[n]);
}

MediaType MediaAttributesHelpers::ToMediaType(std::string const& name)
{
    // Matching ignores case: "H264" lowers to "h264" and gives MediaType 1, and text with no match
    // gives unknown.
    auto const lowered = Lowered(name);
    for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
        if (kTypeNames[i] == lowered) {
            return static_cast<MediaType>(i);
        }
    }
    return MediaType::unknown;
}

std::string MediaAttributesHelpers::FromMediaMajor(MediaMajor major)
{
    auto const n = static_cast<std::int32_t>(major);
    if (n < 0 || n >= static_cast<std::int32_t>(kMajorNames.size())) {
        return std::string(kMajorNames[0]);
    }
    return std::string(kMajorNames[n]);
}

MediaMajor MediaAttributesHelpers::ToMediaMajor(std::string const& name)
{
    auto const lowered = Lowered(name);
    // "unknown" is left out on purpose: it and every other text give 0.
    for (std::size_t i = 1; i < kMajorNames.size(); ++i) {
        if (kMajorNames[i] == lowered) {
            return static_cast<MediaMajor>(i);
        }
    }
    return MediaMajor::unknown;
}

bool MediaAttributesHelpers::MediaTypeIsVideo(MediaType type)
{
    switch (type) {
    case MediaType::h264:
    case MediaType::h265:
    case MediaType::jpeg:
    case MediaType::mjpeg:
    case MediaType::mpeg4:
    case MediaType::videoraw:
    case MediaType::vp9:
        return true;
    default:
        return false;
    }
}

bool MediaAttributesHelpers::MediaTypeIsAudio(MediaType type)
{
    switch (type) {
    case MediaType::alaw:
    case MediaType::mulaw:
    case MediaType::g726:
    case MediaType::aac:
    case MediaType::audioraw:
        return true;
    default:
        return false;
    }
}

bool MediaAttributesHelpers::MediaTypeIsData(MediaType type)
{
    switch (type) {
    case MediaType::pattern:
    case MediaType::timeline_raw:
    case MediaType::timeline_rle8:
    case MediaType::timeline_rle16:
    case MediaType::metadata:
    case MediaType::metadata_onvif:
    case MediaType::metadata_onvif_gzip:
    case MediaType::metadata_onvif_exi_onvif:
    case MediaType::metadata_onvif_exi_exi:
        return true;
    default:
        return false;
    }
}

// Composite and unknown types fail all three tests and map to MediaMajor::unknown, not to the
// composite major.
MediaMajor MediaAttributesHelpers::MediaTypeToMajorType(MediaType type)
{
    if (MediaTypeIsVideo(type)) {
        return MediaMajor::video;
    }
    if (MediaTypeIsAudio(type)) {
        return MediaMajor::audio;
    }
    if (MediaTypeIsData(type)) {
        return MediaMajor::data;
    }
    return MediaMajor::unknown;
}

std::ostream& operator<<(std::ostream& os, MediaType const& type)
{
    return os << MediaAttributesHelpers::FromMediaType(type);
}

std::ostream& operator<<(std::ostream& os, MediaMajor const& major)
{
    return os << MediaAttributesHelpers::FromMediaMajor(major);
}

void to_json(nlohmann::json& j, MediaType const& type)
{
    j = MediaAttributesHelpers::FromMediaType(type);
}

// j.get<std::string>() throws for JSON that is not a string, and a string matching no name gives
// unknown.
void from_json(nlohmann::json const& j, MediaType& type)
{
    type = MediaAttributesHelpers::ToMediaType(j.get<std::string>());
}

void to_json(nlohmann::json& j, MediaMajor const& major)
{
    j = MediaAttributesHelpers::FromMediaMajor(major);
}

void from_json(nlohmann::json const& j, MediaMajor& major)
{
    major = MediaAttributesHelpers::ToMediaMajor(j.get<std::string>());
}

// Only the two named values are written; any other number cast into the enum throws with that
// number in the message.
void to_json(nlohmann::json& j, CryptographicHashAlgorithm const& algorithm)
{
    switch (algorithm) {
    case CryptographicHashAlgorithm::None:
        j = "None";
        return;
    case CryptographicHashAlgorithm::SHA256:
        j = "SHA256";
        return;
    }
    throw std::runtime_error(std::string(kUnrecognisedHash)
                             + std::to_string(static_cast<std::int32_t>(algorithm)));
}

// Accepts the names "None" and "SHA256" or the numbers 0 and 1. Unsigned JSON numbers are tested
// before signed ones, so -1, 2, 1.5 or any other text all reach the throw.
void from_json(nlohmann::json const& j, CryptographicHashAlgorithm& algorithm)
{
    if (j.is_string()) {
        auto const& text = j.get_ref<std::string const&>();
        if (text == "None") {
            algorithm = CryptographicHashAlgorithm::None;
            return;
        }
        if (text == "SHA256") {
            algorithm = CryptographicHashAlgorithm::SHA256;
            return;
        }
    } else if (j.is_number_unsigned()) {
        auto const n = j.get<std::uint64_t>();
        if (n <= 1) {
            algorithm = static_cast<CryptographicHashAlgorithm>(n);
            return;
        }
    } else if (j.is_number_integer()) {
        auto const n = j.get<std::int64_t>();
        if (n == 0 || n == 1) {
            algorithm = static_cast<CryptographicHashAlgorithm>(n);
            return;
        }
    }
    // The text of a value too deep to write is the nesting error.
    Utility::Json::CheckJsonNesting(j);
    throw std::runtime_error(std::string(kUnrecognisedHash) + j.dump());
}

} // namespace Halvoran::Application::Core
