// DeviceInformation: the record of one device the recorder talks to (id,
// address, kind, credentials, RTSP source profiles and connection settings)
// and its JSON form.
//
// The reader checks a document against fixed key lists, fills defaults, may
// generate a new id, and lets a document without a password take the
// password of a known device with the same id. The JSON form keeps the
// password (a stored device list goes through the encrypted file store);
// ToJson(HidePassword) writes null instead, and the printed form never shows
// it. Plain values.
#pragma once

#include <halvoran/application/core/DeviceConnectionSettings.h>
#include <halvoran/application/core/DeviceType.h>
#include <halvoran/application/core/MediaType.h>
#include <halvoran/application/core/NetworkAddress.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

struct DeviceInformationSourceProfile {
    std::string name;
    // A path that begins with "/".
    std::string uri;
    std::optional<MediaType> codec;
    std::optional<std::int32_t> width;
    std::optional<std::int32_t> height;
};

bool operator==(DeviceInformationSourceProfile const& left, DeviceInformationSourceProfile const& right);

// {"name", "uri"} and "codec", "width", "height" when set.
void to_json(nlohmann::json& json, DeviceInformationSourceProfile const& profile);
// Needs a non-empty name and a uri that begins with "/"; width and height,
// when given, above 0. Fields read before a failing check are replaced.
void from_json(nlohmann::json const& json, DeviceInformationSourceProfile& profile);

class DeviceInformation {
public:
    enum SerializationOptions : std::uint32_t {
        HidePassword = 1,
    };
    enum DeserializationOptions : std::uint32_t {
        GenerateId = 1,
        UseDefaultId = 2,
        RequireRtspProfiles = 4,
    };

    // Invalid address (empty text, port 80), RtspUdp: not the reader's defaults.
    DeviceInformation();
    // Note the order: type before address.
    DeviceInformation(std::string id, DeviceType type, NetworkAddress address, std::string username,
                      std::string password, unsigned long dataRateLimitKbps,
                      std::vector<DeviceInformationSourceProfile> profiles, Device::EncryptionConfiguration encryption,
                      Device::OnvifAuthConfiguration onvifAuth, Core::RtspProtocol rtspProtocol,
                      unsigned short mediaPortOverride, bool requiresFlush);

    std::string Id() const { return m_id; }
    NetworkAddress NetAddress() const { return m_netAddress; }
    DeviceType Type() const { return m_type; }
    std::string Username() const { return m_username; }
    std::string Password() const { return m_password; }
    std::vector<DeviceInformationSourceProfile> Profiles() const { return m_profiles; }
    std::uint64_t DataRateLimitKbps() const { return m_dataRateLimitKbps; }
    Device::EncryptionConfiguration EncryptionConfig() const { return m_encryption; }
    Device::OnvifAuthConfiguration OnvifAuthConfig() const { return m_onvifAuth; }
    Core::RtspProtocol RtspProtocol() const { return m_rtspProtocol; }
    // 0 means none.
    unsigned short MediaPortOverride() const { return m_mediaPortOverride; }
    // Set by the reader exactly when it generated the id.
    bool RequiresFlush() const { return m_requiresFlush; }

    nlohmann::json ToJson(SerializationOptions options) const;
    // Throws std::runtime_error with the check's or the reader's text (a
    // document nested deeper than Utility::Json::MaxJsonNesting levels gives
    // "JSON nested deeper than 512 levels" before anything else), the JSON
    // library's errors, or an entropy error when no id can be drawn.
    static DeviceInformation FromJson(nlohmann::json const& document, DeserializationOptions options,
                                      std::vector<DeviceInformation> const& existingDevices,
                                      std::string const& defaultId);

private:
    std::string m_id;
    NetworkAddress m_netAddress;
    DeviceType m_type = DeviceType::Unknown;
    std::string m_username;
    std::string m_password;
    std::vector<DeviceInformationSourceProfile> m_profiles;
    std::uint64_t m_dataRateLimitKbps = 0;
    Device::EncryptionConfiguration m_encryption = Device::EncryptionConfiguration::Disabled;
    Device::OnvifAuthConfiguration m_onvifAuth = Device::OnvifAuthConfiguration::All;
    Core::RtspProtocol m_rtspProtocol = Core::RtspProtocol::RtspUdp;
    unsigned short m_mediaPortOverride = 0;
    bool m_requiresFlush = false;
};

// With the password.
void to_json(nlohmann::json& json, DeviceInformation const& device);
// FromJson with GenerateId, no known devices and no default id.
void from_json(nlohmann::json const& json, DeviceInformation& device);

// For logs: id, type and address; never the password.
std::ostream& operator<<(std::ostream& stream, DeviceInformation const& device);

namespace Detail {

// "type", "ip", "port", "username".
std::vector<std::string> RequiredDeviceInformationFields();
// "id", "profiles", "data_rate_limit", "password", "encryption",
// "onvif_auth", "rtsp_protocol", "media_port_override".
std::vector<std::string> OptionalDeviceInformationFields();
// 22 characters of 0-9, A-Z, a-z from a random version-4 UUID.
std::string GenerateDeviceId();

} // namespace Detail

} // namespace Halvoran::Application::Core
