/*
 * Converts DeviceType values to and from fixed text names held in one table, and lets
 * nlohmann::json store a device type as that name string.
 */
#include <halvoran/application/core/DeviceType.h>

#include <array>

namespace Halvoran::Application::Core {

namespace {

// A name's index is used as the enum's integer value in both directions, so the order here has to
// match the enum.
constexpr std::array<char const*, 10> NAMES{"Unknown",   "Onvif", "Axis",      "Samsung",      "HikVision",
                                            "RTSP",      "BasaltNVR", "SendProxy", "ReceiveProxy", "SDK"};

} // namespace

std::string DeviceTypeToString(DeviceType const& type)
{
    auto const index = static_cast<std::int32_t>(type);
    // Values outside the table, such as -1 or 10, print as "Unknown".
    return index >= 0 && index < static_cast<std::int32_t>(NAMES.size()) ? NAMES[index] : NAMES[0];
}

DeviceType DeviceTypeFromString(std::string const& text)
{
    for (std::size_t index = 0; index < NAMES.size(); ++index) {
        if (text == NAMES[index]) {
            return static_cast<DeviceType>(index);
        }
    }
    return DeviceType::Unknown;
}

void to_json(nlohmann::json& json, DeviceType const& type) { json = DeviceTypeToString(type); }

void from_json(nlohmann::json const& json, DeviceType& type)
{
    // A JSON value that is not a string makes get throw; an unknown name quietly becomes Unknown.
    type = DeviceTypeFromString(json.get<std::string>());
}

} // namespace Halvoran::Application::Core
