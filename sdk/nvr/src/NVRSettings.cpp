/*
 * Converts between the recorder's NVR settings and their REST JSON form, RestfulNvrSettings.
 * ToJson reads the storage, RTSP and web-site values from an NVRConfiguration. Given a router, it
 * also lists each device as a source with its profiles, tracks, digital inputs and relay outputs,
 * taking tokens from an optional ONVIF token manager. FromJson parses a document, checks every
 * storage value on a copy, stages only values that differ, and reports whether any did.
 */
#include <halvoran/application/nvr/NVRSettings.h>

#include <halvoran/application/core/IMediaDevice.h>
#include <halvoran/application/core/QzPlatform.h>
#include <halvoran/application/deviceio/IDigitalInputsControl.h>
#include <halvoran/application/deviceio/IRelayOutputsControl.h>
#include <halvoran/application/nvr/NVRConfiguration.h>
#include <halvoran/modules/device/IDeviceManager.h>
#include <halvoran/utility/Json.h>
#include <halvoran/utility/JsonNesting.h>
#include <halvoran/utility/JsonNumber.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Halvoran::Application::NVR {

using Core::Storage::StorageConfiguration;
using Core::Storage::StorageMode;
using Utility::Json::GetAttributeIfPresent;
using Utility::Json::GetOptionalAttribute;
using Utility::Json::GetOptionalNumber;

namespace {

constexpr char FULL_MIRRORED_PAIR[] = "Full Mirrored Pair";
constexpr char BASALT_MIRROR[] = "Basalt Mirror";
constexpr char SOURCE_TIME[] = "SourceTime";
constexpr char STORAGE_TIME[] = "StorageTime";
// A non-zero reap time below this minimum is refused, while zero passes.
constexpr std::uint64_t MIN_REAP_TIME_MS = 3600000;
constexpr std::uint64_t MAX_REAP_TIME_MS = 315569260000;

template <typename T>
nlohmann::json OrNull(std::optional<T> const& value)
{
    // An empty optional becomes JSON null, so the key is written either way.
    return value ? nlohmann::json(*value) : nlohmann::json();
}

void ApplyArrayMode(std::string const& mode, StorageConfiguration& storage)
{
    // The text must match exactly, case included, one of the two texts that ToJson writes and
    // to_json lists as supported.
    if (mode == FULL_MIRRORED_PAIR) {
        storage.storageMode = StorageMode::FullMirroredPair;
    } else if (mode == BASALT_MIRROR) {
        storage.storageMode = StorageMode::BasaltMirror;
    } else {
        throw std::runtime_error("Invalid Array Mode: " + mode +
                                 ". Valid modes are either Full Mirrored Pair or Basalt Mirror");
    }
}

void ApplyReapTime(std::uint64_t milliseconds, StorageConfiguration& storage)
{
    // Zero is exempt from the minimum: 0 and 3600000 pass, while 1800000 throws. A negative JSON
    // value, kept as a huge unsigned count, fails the maximum below.
    if (milliseconds != 0 && milliseconds < MIN_REAP_TIME_MS) {
        throw std::runtime_error("Invalid Reap Time. Time needs to be at least " + std::to_string(MIN_REAP_TIME_MS) +
                                 " ms(1 hour)");
    }
    if (milliseconds > MAX_REAP_TIME_MS) {
        throw std::runtime_error("Invalid Reap Time. Time needs to be at most " + std::to_string(MAX_REAP_TIME_MS) +
                                 " ms(10 Years)");
    }
    // The cast cannot wrap, because the value is at most MAX_REAP_TIME_MS here.
    storage.reapTime = boost::posix_time::milliseconds(static_cast<std::int64_t>(milliseconds));
}

void ApplyIndexMode(std::string const& mode, StorageConfiguration& storage)
{
    if (mode == SOURCE_TIME) {
        storage.indexMode = Core::IndexMode::SourceTime;
    } else if (mode == STORAGE_TIME) {
        storage.indexMode = Core::IndexMode::StorageTime;
    } else {
        throw std::runtime_error("Invalid index timestamp: '" + mode +
                                 "', valid modes are 'SourceTime' or 'StorageTime'");
    }
}

std::string TokenOf(std::string const& target, Onvif::TokenManager* tokens)
{
    // Without a manager the token is empty; with one, a new target is given a token and may throw
    // TokenConversionException as CreateToken does.
    return tokens ? tokens->GetTokenForTarget(target) : std::string();
}

template <typename Information, typename Target>
std::vector<Information> IoInformation(std::vector<Target> const& targets, Onvif::TokenManager* tokens)
{
    std::vector<Information> informations;
    informations.reserve(targets.size());
    // One entry per target, in the control's order, built from the target's full text and its
    // token.
    for (auto const& target : targets) {
        auto name = target.GetTarget(0, 0);
        auto token = TokenOf(name, tokens);
        informations.push_back({std::move(name), std::move(token)});
    }
    return informations;
}

RestfulNvrSource SourceOf(Core::IMediaDevice& device, Onvif::TokenManager* tokens)
{
    using Core::Device::Capabilities;
    auto targets = device.GetMediaSourceTargets();
    // The targets are sorted by full text, so the same targets give profiles and tracks in the
    // same order on every call.
    std::ranges::sort(targets, {}, [](auto const& target) { return target.GetTarget(0, 0); });

    // Profiles in order of first appearance; composite targets name a
    // profile but add no track.
    RestfulNvrSource source;
    for (auto const& target : targets) {
        auto key = target.GetSourceAddressTarget(false);
        // A linear search keeps first-appearance order in the sorted list, and a key seen again
        // only adds its track.
        auto profile = std::ranges::find(source.available_profiles_v2, key, &RestfulNvrTrackInformation::profile);
        if (profile == source.available_profiles_v2.end()) {
            profile = source.available_profiles_v2.insert(profile, {std::move(key), {}});
        }
        // A composite target still creates its profile above, so a profile can be listed with no
        // tracks.
        if (target.MediaMinorType() != Core::MediaType::composite) {
            profile->available_tracks.push_back(target.GetSourceAddressTarget(true));
        }
    }
    auto const information = device.GetDeviceInformation();
    source.address = information.NetAddress().ToString();
    source.type = information.Type();

    // Both the capability and the resolved interface are needed; otherwise the list stays as
    // RestfulNvrSource starts it.
    if (device.IsSupportedCaps(Capabilities::DigitalInputs)) {
        if (auto control = device.ResolveInterface<DeviceIO::IDigitalInputsControl>()) {
            source.digital_inputs =
                IoInformation<RestfulNvrDigitalInputInformation>(control->GetDigitalInputs(), tokens);
        }
    }
    if (device.IsSupportedCaps(Capabilities::RelayOutputs)) {
        if (auto control = device.ResolveInterface<DeviceIO::IRelayOutputsControl>()) {
            source.relay_outputs = IoInformation<RestfulNvrRelayOutputInformation>(control->GetRelayOutputs(), tokens);
        }
    }
    return source;
}

// Each device the manager lists becomes one source, except the recorder itself.
std::vector<RestfulNvrSource> SourcesOf(Core::QzRouter& router, Onvif::TokenManager* tokens)
{
    auto* module = router.GetModule(Core::QzModuleTarget("device-manager"));
    // No device-manager module, or one without IDeviceManager, gives an empty list rather than an
    // error.
    if (!module) {
        return {};
    }
    auto const manager = module->ResolveInterface<Modules::Device::IDeviceManager>();
    if (!manager) {
        return {};
    }
    struct Entry {
        std::string id;
        std::shared_ptr<Core::IMediaDevice> device;
    };
    std::vector<Entry> devices;
    for (auto& device : manager->GetDevices()) {
        auto id = device->GetDeviceInformation().Id();
        // The recorder's own entry is not a source.
        if (id != Core::QzPlatform::Instance().GetSystemID()) {
            devices.push_back({std::move(id), std::move(device)});
        }
    }
    // The devices are sorted by id, so the source list comes out in a stable order.
    std::ranges::sort(devices, {}, &Entry::id);
    std::vector<RestfulNvrSource> sources;
    sources.reserve(devices.size());
    for (auto const& entry : devices) {
        sources.push_back(SourceOf(*entry.device, tokens));
    }
    return sources;
}

} // namespace

void to_json(nlohmann::json& json, RestfulRtspSettings const& settings)
{
    // json is replaced outright, with null for each unset limit.
    json = {{"max_total_connections", OrNull(settings.max_total_connections)},
            {"max_connections_per_stream", OrNull(settings.max_connections_per_stream)}};
}

void from_json(nlohmann::json const& json, RestfulRtspSettings& settings)
{
    settings.max_total_connections = GetOptionalNumber<int>(json, "max_total_connections");
    settings.max_connections_per_stream = GetOptionalNumber<int>(json, "max_connections_per_stream");
}

void to_json(nlohmann::json& json, RestfulWebSiteSettings const& settings)
{
    json = {{"enabled", OrNull(settings.enabled)}};
}

void from_json(nlohmann::json const& json, RestfulWebSiteSettings& settings)
{
    // Unlike the other keys, "enabled" is required and must be a boolean; a missing key throws the
    // library's out_of_range error.
    settings.enabled = json.at("enabled").get<bool>();
}

void to_json(nlohmann::json& json, RestfulNvrSettings const& settings)
{
    // The two supported lists are constants written on every call.
    json = {
        {"array_mode", OrNull(settings.array_mode)},
        {"available_sources", settings.available_sources},
        {"index_mode", OrNull(settings.index_mode)},
        {"reap_time_ms", OrNull(settings.reap_time_ms)},
        {"rtsp_server_settings", settings.rtsp_server_settings},
        {"supported_array_modes", {FULL_MIRRORED_PAIR, BASALT_MIRROR}},
        {"supported_index_modes", {SOURCE_TIME, STORAGE_TIME}},
        {"website_settings", settings.website_settings},
    };
}

void from_json(nlohmann::json const& json, RestfulNvrSettings& settings)
{
    settings.array_mode = GetOptionalAttribute<std::string>(json, "array_mode");
    settings.available_sources = GetAttributeIfPresent<std::vector<RestfulNvrSource>>(json, "available_sources", {});
    settings.index_mode = GetOptionalAttribute<std::string>(json, "index_mode");
    // Any number, read signed and kept unsigned, so a negative time is far
    // too large rather than silently small.
    if (auto const reapTime = GetOptionalNumber<std::int64_t>(json, "reap_time_ms")) {
        // For example, -1 is stored as 18446744073709551615 and later fails the maximum in
        // ApplyReapTime.
        settings.reap_time_ms = static_cast<std::uint64_t>(*reapTime);
    } else {
        settings.reap_time_ms.reset();
    }
    settings.rtsp_server_settings = GetAttributeIfPresent<RestfulRtspSettings>(json, "rtsp_server_settings", {});
    settings.website_settings = GetAttributeIfPresent<RestfulWebSiteSettings>(json, "website_settings", {});
}

std::string ToJson(NVRConfiguration const& configuration, std::shared_ptr<Core::QzRouter> router,
                   std::shared_ptr<Onvif::TokenManager> tokens)
{
    RestfulNvrSettings settings;
    auto const storage = configuration.StorageConfig();
    // Any storage mode other than FullMirroredPair is written as Basalt Mirror.
    settings.array_mode = storage.storageMode == StorageMode::FullMirroredPair ? FULL_MIRRORED_PAIR : BASALT_MIRROR;
    // The microseconds are divided by 1000, so any sub-millisecond part is dropped.
    settings.reap_time_ms = static_cast<std::uint64_t>(storage.reapTime.total_microseconds() / 1000);
    // Without a router the source list stays empty, and NVRConfiguration's own file writes take
    // this path.
    if (router) {
        settings.available_sources = SourcesOf(*router, tokens.get());
    }
    auto const rtsp = configuration.RTSPServerConfig();
    settings.rtsp_server_settings = {rtsp.maxTotalConnections, rtsp.maxConnectionsPerStream};
    settings.website_settings.enabled = configuration.WebSiteConfig().enabled;
    // Any index mode other than StorageTime is written as SourceTime.
    settings.index_mode = storage.indexMode == Core::IndexMode::StorageTime ? STORAGE_TIME : SOURCE_TIME;
    return nlohmann::json(settings).dump();
}

bool FromJson(std::string const& text, NVRConfiguration& configuration)
{
    // parse throws on malformed text, and the nesting check runs before the conversion.
    auto const document = nlohmann::json::parse(text);
    Utility::Json::CheckJsonNesting(document);
    auto const settings = document.get<RestfulNvrSettings>();

    // Every check comes before the first change is staged.
    auto storage = configuration.StorageConfig();
    // Each Apply function throws on an invalid text or time, so an invalid index_mode after a
    // valid array_mode stages nothing at all.
    if (settings.array_mode) {
        ApplyArrayMode(*settings.array_mode, storage);
    }
    if (settings.reap_time_ms) {
        ApplyReapTime(*settings.reap_time_ms, storage);
    }
    if (settings.index_mode) {
        ApplyIndexMode(*settings.index_mode, storage);
    }

    bool changed = false;
    // Equal values are not staged, so resending the current settings returns false.
    if (storage != configuration.StorageConfig()) {
        // The value is staged with keepPending, so nothing is committed here; the caller's
        // CommitChanges or RollbackChanges decides.
        configuration.SetStorageConfig(storage, true);
        changed = true;
    }
    auto rtsp = configuration.RTSPServerConfig();
    // Only the limits present in the document replace the current ones; an absent key keeps its
    // value.
    if (settings.rtsp_server_settings.max_connections_per_stream) {
        rtsp.maxConnectionsPerStream = *settings.rtsp_server_settings.max_connections_per_stream;
    }
    if (settings.rtsp_server_settings.max_total_connections) {
        rtsp.maxTotalConnections = *settings.rtsp_server_settings.max_total_connections;
    }
    if (rtsp != configuration.RTSPServerConfig()) {
        configuration.SetRTSPServerConfig(rtsp);
        changed = true;
    }
    // A present "enabled" builds a fresh WebSiteConfiguration from that one value; otherwise the
    // current configuration is kept, so no change is seen.
    auto const webSite = settings.website_settings.enabled
                             ? Core::WebSiteConfiguration{*settings.website_settings.enabled}
                             : configuration.WebSiteConfig();
    if (webSite != configuration.WebSiteConfig()) {
        configuration.SetWebSiteConfig(webSite);
        changed = true;
    }
    // The result is true when at least one of the three groups was staged.
    return changed;
}

} // namespace Halvoran::Application::NVR
