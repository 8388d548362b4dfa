/*
 * Converts device records and their source profiles to and from JSON, checking what a client
 * sends. FromJson checks nesting depth, then the document's field set, then per-field rules. It
 * fills in what is missing: an id generated or taken from a default, a password carried over from
 * an existing device with the same id, and defaults for data rate, encryption, ONVIF
 * authentication, RTSP protocol and media port. ToJson writes every field, can null the password,
 * and omits a zero media port override. GenerateDeviceId turns a random UUID into base64 without
 * padding and with its '/' and '+' replaced.
 */
#include <halvoran/application/core/DeviceInformation.h>

#include <halvoran/application/core/RestfulJsonFields.h>
#include <halvoran/random/Random.h>
#include <halvoran/utility/Json.h>
#include <halvoran/utility/JsonNesting.h>
#include <halvoran/utility/JsonNumber.h>

#include <boost/beast/core/detail/base64.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace Halvoran::Application::Core {

using Utility::Json::AddOptionalAttribute;
using Utility::Json::GetAttributeIfPresent;
using Utility::Json::GetNumber;
using Utility::Json::GetNumberIfPresent;
using Utility::Json::GetOptionalAttribute;
using Utility::Json::GetOptionalNumber;

bool operator==(DeviceInformationSourceProfile const& left, DeviceInformationSourceProfile const& right)
{
    // Member-wise comparison in the listed order via std::tie; two empty optionals compare equal.
    return std::tie(left.name, left.uri, left.codec, left.width, left.height) ==
           std::tie(right.name, right.uri, right.codec, right.width, right.height);
}

void to_json(nlohmann::json& json, DeviceInformationSourceProfile const& profile)
{
    json = {{"name", profile.name}, {"uri", profile.uri}};
    AddOptionalAttribute(json, "codec", profile.codec);
    AddOptionalAttribute(json, "width", profile.width);
    AddOptionalAttribute(json, "height", profile.height);
}

void from_json(nlohmann::json const& json, DeviceInformationSourceProfile& profile)
{
    // at() throws when name is missing and get when it is not a string; members are assigned one
    // by one, so a throw further down leaves profile partly overwritten.
    profile.name = json.at("name").get<std::string>();
    if (profile.name.empty()) {
        throw std::runtime_error("Invalid Profile: Profile name is empty");
    }
    profile.uri = json.at("uri").get<std::string>();
    if (profile.uri.empty()) {
        throw std::runtime_error("Invalid Profile: Profile Url is empty");
    }
    // "stream1" is rejected here, "/stream1" accepted.
    if (profile.uri.front() != '/') {
        throw std::runtime_error("Invalid Profile: Profile Url has invalid format. Should start with a /");
    }
    profile.codec = GetOptionalAttribute<MediaType>(json, "codec");
    profile.width = GetOptionalNumber<int>(json, "width");
    profile.height = GetOptionalNumber<int>(json, "height");
    // Absent dimensions stay empty and pass; only a given value of zero or below is rejected.
    if (profile.width && *profile.width <= 0) {
        throw std::runtime_error("Invalid Profile: Profile Width is invalid");
    }
    if (profile.height && *profile.height <= 0) {
        throw std::runtime_error("Invalid Profile: Profile Height is invalid");
    }
}

// Default device: empty IP with port 80.
DeviceInformation::DeviceInformation() : m_netAddress(std::string(), 80) {}

DeviceInformation::DeviceInformation(std::string id, DeviceType type, NetworkAddress address, std::string username,
                                     std::string password, unsigned long dataRateLimitKbps,
                                     std::vector<DeviceInformationSourceProfile> profiles,
                                     Device::EncryptionConfiguration encryption,
                                     Device::OnvifAuthConfiguration onvifAuth, Core::RtspProtocol rtspProtocol,
                                     unsigned short mediaPortOverride, bool requiresFlush)
    : m_id(std::move(id)), m_netAddress(std::move(address)), m_type(type), m_username(std::move(username)),
      m_password(std::move(password)), m_profiles(std::move(profiles)), m_dataRateLimitKbps(dataRateLimitKbps),
      m_encryption(encryption), m_onvifAuth(onvifAuth), m_rtspProtocol(rtspProtocol),
      m_mediaPortOverride(mediaPortOverride), m_requiresFlush(requiresFlush)
{
}

nlohmann::json DeviceInformation::ToJson(SerializationOptions options) const
{
    // Under HidePassword the key stays with a null value, so listings show the field without the
    // secret.
    nlohmann::json json = {
        {"id", m_id},
        {"ip", m_netAddress.Ip()},
        {"port", m_netAddress.Port()},
        {"type", m_type},
        {"username", m_username},
        {"password", (options & HidePassword) ? nlohmann::json() : nlohmann::json(m_password)},
        {"profiles", m_profiles},
        {"data_rate_limit", m_dataRateLimitKbps},
        {"encryption", m_encryption},
        {"onvif_auth", m_onvifAuth},
        {"rtsp_protocol", m_rtspProtocol},
    };
    // Zero means no override, so the key is left out; FromJson reads its absence back as 0, giving
    // the same value.
    if (m_mediaPortOverride != 0) {
        json["media_port_override"] = m_mediaPortOverride;
    }
    return json;
}

DeviceInformation DeviceInformation::FromJson(nlohmann::json const& document, DeserializationOptions options,
                                              std::vector<DeviceInformation> const& existingDevices,
                                              std::string const& defaultId)
{
    // The field check below writes the whole document out, recursively.
    Utility::Json::CheckJsonNesting(document);
    // The failure message from the field check becomes the exception text as it stands.
    if (auto const failure = RestfulUtilities::ValidateJsonFields(Detail::RequiredDeviceInformationFields(),
                                                                  Detail::OptionalDeviceInformationFields(),
                                                                  document.dump())) {
        throw std::runtime_error(*failure);
    }
    // Read first because whether profiles are parsed depends on it.
    auto const type = document.at("type").get<DeviceType>();

    std::vector<DeviceInformationSourceProfile> profiles;
    // Profiles are read only for RTSP devices; for any other type a profiles member is ignored and
    // the result has none.
    if (type == DeviceType::RTSP) {
        // Without RequireRtspProfiles an RTSP device may have no profiles member or an empty list.
        bool const required = options & RequireRtspProfiles;
        auto const member = document.find("profiles");
        if (member == document.end()) {
            if (required) {
                throw std::runtime_error("profiles field is required when device type is RTSP");
            }
        } else {
            profiles = member->get<std::vector<DeviceInformationSourceProfile>>();
            if (required && profiles.empty()) {
                throw std::runtime_error("profiles list cannot be empty when device type is RTSP");
            }
        }
    }

    // An empty id counts as absent; GenerateId is tested before UseDefaultId, and with neither set
    // the id is required.
    auto id = GetAttributeIfPresent<std::string>(document, "id", {});
    bool generated = false;
    if (id.empty()) {
        if (options & GenerateId) {
            id = Detail::GenerateDeviceId();
            generated = true;
        } else if (options & UseDefaultId) {
            id = defaultId;
        } else {
            throw std::runtime_error("Id field is required");
        }
    }

    // An absent data_rate_limit gives 0.
    auto const dataRateLimit = GetNumberIfPresent<std::uint64_t>(document, "data_rate_limit", 0);

    std::string password;
    // A password member is used as given; only its absence falls back to an existing device, found
    // by the id settled above, so a generated or default id is looked up too.
    if (auto given = GetOptionalAttribute<std::string>(document, "password")) {
        password = std::move(*given);
    } else {
        // The first device with a matching id supplies the password.
        auto const known = std::ranges::find_if(existingDevices, [&](auto const& device) { return device.Id() == id; });
        if (known == existingDevices.end()) {
            throw std::runtime_error("Password field is required for new devices");
        }
        password = known->Password();
    }

    // These defaults match the fallbacks of the readers, e.g. a missing and an unknown
    // rtsp_protocol both give RtspTcp.
    auto const encryption = GetAttributeIfPresent<Device::EncryptionConfiguration>(
        document, "encryption", Device::EncryptionConfiguration::Disabled);
    auto const onvifAuth = GetAttributeIfPresent<Device::OnvifAuthConfiguration>(document, "onvif_auth",
                                                                                  Device::OnvifAuthConfiguration::All);
    auto const rtspProtocol =
        GetAttributeIfPresent<Core::RtspProtocol>(document, "rtsp_protocol", Core::RtspProtocol::RtspTcp);
    // Absent gives 0, the value ToJson leaves out.
    auto const mediaPortOverride = GetNumberIfPresent<unsigned short>(document, "media_port_override", 0);
    // ip, port and username are required fields, read after every optional one.
    NetworkAddress address(document.at("ip").get<std::string>(), GetNumber<std::uint32_t>(document.at("port")));
    auto username = document.at("username").get<std::string>();

    // generated is passed as requiresFlush, so only a device whose id was just generated has it
    // set.
    return DeviceInformation(std::move(id), type, std::move(address), std::move(username), std::move(password),
                             dataRateLimit, std::move(profiles), encryption, onvifAuth, rtspProtocol,
                             mediaPortOverride, generated);
}

void to_json(nlohmann::json& json, DeviceInformation const& device)
{
    // No options: the password is written in full.
    json = device.ToJson(static_cast<DeviceInformation::SerializationOptions>(0));
}

void from_json(nlohmann::json const& json, DeviceInformation& device)
{
    // Reading through nlohmann generates a missing id and knows no existing devices, so a document
    // without a password always throws here, while RTSP profiles stay optional.
    device = DeviceInformation::FromJson(json, DeviceInformation::GenerateId, {}, {});
}

std::ostream& operator<<(std::ostream& stream, DeviceInformation const& device)
{
    // Password and profiles are left out of the printed form.
    return stream << "DeviceInformation{id = " << device.Id() << ", type = " << DeviceTypeToString(device.Type())
                  << ", address = " << device.NetAddress().ToString() << ", username = " << device.Username() << '}';
}

namespace Detail {

std::vector<std::string> RequiredDeviceInformationFields()
{
    // Built once; each call returns a copy.
    static std::vector<std::string> const fields{"type", "ip", "port", "username"};
    return fields;
}

std::vector<std::string> OptionalDeviceInformationFields()
{
    static std::vector<std::string> const fields{"id",         "profiles",   "data_rate_limit", "password",
                                                 "encryption", "onvif_auth", "rtsp_protocol",   "media_port_override"};
    return fields;
}

std::string GenerateDeviceId()
{
    // Boost's generator draws from getrandom and throws its entropy error
    // when that fails.
    boost::uuids::uuid const uuid = boost::uuids::random_generator()();
    namespace base64 = boost::beast::detail::base64;
    // Sized for padded base64 of the 16 UUID bytes, 24 characters; encode returns the count it
    // wrote.
    std::string id(base64::encoded_size(uuid.size()), '\0');
    id.resize(base64::encode(id.data(), uuid.data, uuid.size()));
    // Dropping the two '=' of padding leaves 22 characters.
    std::erase(id, '=');
    // Every '/' becomes one drawn character and every '+' a second; both are drawn even when the
    // text holds none to replace.
    auto const slash = Random::GenerateRandomChar();
    std::ranges::replace(id, '/', slash);
    auto const plus = Random::GenerateRandomChar();
    std::ranges::replace(id, '+', plus);
    return id;
}

} // namespace Detail

} // namespace Halvoran::Application::Core
