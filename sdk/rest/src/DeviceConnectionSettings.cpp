/*
 * JSON conversions for three device connection settings: encryption, ONVIF authentication and RTSP
 * protocol. Encryption is handled directly as the text "Required" or "Disabled"; null reads as
 * Disabled and any other value throws. The other two go through WriteName and ReadName, which map
 * an enumerator's number to its position in a fixed name table, so each table's order must follow
 * the enumerators' values. Unknown text for those two falls back to a default instead of throwing.
 */
#include <halvoran/application/core/DeviceConnectionSettings.h>

#include <halvoran/utility/JsonNesting.h>

#include <array>
#include <stdexcept>
#include <string>

namespace Halvoran::Application::Core {

namespace {

template <typename Enum, std::size_t N>
void WriteName(nlohmann::json& json, Enum value, std::array<char const*, N> const& names)
{
    // The enumerator's number is its index in names; a value outside the table leaves json
    // unchanged.
    auto const index = static_cast<std::int32_t>(value);
    if (index >= 0 && index < static_cast<std::int32_t>(N)) {
        json = names[index];
    }
}

// The value whose name the JSON string holds, else fallback.
template <typename Enum, std::size_t N>
Enum ReadName(nlohmann::json const& json, std::array<char const*, N> const& names, Enum fallback)
{
    if (json.is_string()) {
        for (std::size_t index = 0; index < N; ++index) {
            // Exact, case-sensitive match, so "rtsptcp" or a number returns fallback rather than a
            // value.
            if (json.get_ref<std::string const&>() == names[index]) {
                return static_cast<Enum>(index);
            }
        }
    }
    return fallback;
}

// Each name sits at the index equal to its enumerator's number, e.g. "RtspTcp" at 1 reads back as
// value 1.
constexpr std::array<char const*, 3> ONVIF_AUTH_NAMES{"All", "Digest", "UserTokenProfile"};
constexpr std::array<char const*, 4> RTSP_NAMES{"RtspUdp", "RtspTcp", "RtspMulticast", "RtspHttp"};

} // namespace

namespace Device {

void to_json(nlohmann::json& json, EncryptionConfiguration const& value)
{
    // Any value other than Required, unnamed ones included, is written as "Disabled".
    json = value == EncryptionConfiguration::Required ? "Required" : "Disabled";
}

void from_json(nlohmann::json const& json, EncryptionConfiguration& value)
{
    if (json == "Required") {
        value = EncryptionConfiguration::Required;
    } else if (json == "Disabled" || json.is_null()) {
        value = EncryptionConfiguration::Disabled;
    } else {
        // The text of a value too deep to write is the nesting error.
        Utility::Json::CheckJsonNesting(json);
        throw std::runtime_error("invalid encryption configuration attribute: " + json.dump());
    }
}

void to_json(nlohmann::json& json, OnvifAuthConfiguration const& value) { WriteName(json, value, ONVIF_AUTH_NAMES); }

void from_json(nlohmann::json const& json, OnvifAuthConfiguration& value)
{
    // A non-string or unknown name reads as All rather than throwing.
    value = ReadName(json, ONVIF_AUTH_NAMES, OnvifAuthConfiguration::All);
}

} // namespace Device

void to_json(nlohmann::json& json, RtspProtocol const& value) { WriteName(json, value, RTSP_NAMES); }

void from_json(nlohmann::json const& json, RtspProtocol& value)
{
    // A non-string or unknown name reads as RtspTcp rather than throwing.
    value = ReadName(json, RTSP_NAMES, RtspProtocol::RtspTcp);
}

} // namespace Halvoran::Application::Core
