/*
 * Checks how NVRConfiguration reads a JSON settings document into staged changes and writes its
 * values back out, through the fixture's Make and the FromJson and ToJson calls. FromJson returns
 * whether it staged anything that differs from the current values, and HasChanges, RollbackChanges
 * and the getters show what was staged. A document that fails validation or parsing must leave
 * nothing staged. The stubs Camera, Inputs, Relays, Manager and Router feed the available_sources
 * list: Router hands out a locator holding Manager only for the "device-manager" module, and
 * Manager returns whatever devices a test assigns.
 */
#include <halvoran/application/nvr/NVRSettings.h>

#include "NvrTesting.h"

#include <halvoran/application/core/IMediaDevice.h>
#include <halvoran/application/deviceio/IDigitalInputsControl.h>
#include <halvoran/application/deviceio/IRelayOutputsControl.h>
#include <halvoran/modules/device/IDeviceManager.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

namespace {

using namespace Halvoran::Application;
using namespace Halvoran::Application::NVR;
using Core::DeviceType;
using Core::QzMediaSourceDeviceTarget;
using nvr_testing::NvrSettingsTest;
using testing_support::MessageOf;
using Json = nlohmann::json;

// The exact text ToJson writes for a fresh configuration with no router. Keys appear in sorted
// order, as nlohmann::json's default object map stores them, so a new setting changes this string
// and every test that compares against it.
constexpr char DEFAULT_DOCUMENT[] =
    R"({"array_mode":"Basalt Mirror","available_sources":[],"index_mode":"SourceTime","reap_time_ms":0,)"
    R"("rtsp_server_settings":{"max_connections_per_stream":16,"max_total_connections":128},)"
    R"("supported_array_modes":["Full Mirrored Pair","Basalt Mirror"],)"
    R"("supported_index_modes":["SourceTime","StorageTime"],"website_settings":{"enabled":false}})";

class Camera : public Core::IMediaDevice {
public:
    Camera(std::string id, std::vector<QzMediaSourceDeviceTarget> targets)
        : information_(std::move(id), DeviceType::Onvif, Core::NetworkAddress("10.0.0.9", 554), "u", "p", 0, {},
                       Core::Device::EncryptionConfiguration::Disabled, Core::Device::OnvifAuthConfiguration::All,
                       Core::RtspProtocol::RtspTcp, 0, false),
          targets_(std::move(targets))
    {
    }
    void Start() override {}
    // Returns the targets exactly as passed, duplicates included, so tests can check how ToJson
    // merges repeated profile addresses.
    std::vector<QzMediaSourceDeviceTarget> GetMediaSourceTargets() const override { return targets_; }
    void Stop() override {}
    Core::DeviceStatus GetStatus() const override { return Core::DeviceStatus{}; }
    std::weak_ptr<Core::IMediaSource> GetMediaSource(Core::QzMediaSourceTarget const&) override { return {}; }
    std::string GetStatusText() const override { return {}; }
    void Connect() override {}
    void Disconnect() override {}
    bool IsConnected() const override { return true; }
    void Refresh() override {}
    void UpdateDeviceInformation(Core::DeviceInformation const&) override {}
    // The id stored here is what gets compared with SYSTEM_ID when the recorder's own device is
    // left out of available_sources.
    Core::DeviceInformation GetDeviceInformation() const override { return information_; }
    std::string GetLastError() const override { return {}; }
    std::string GetFirmwareVersion() const override { return {}; }
    std::string GetModel() const override { return {}; }
    void Reboot() override {}

private:
    Core::DeviceInformation information_;
    std::vector<QzMediaSourceDeviceTarget> targets_;
};

// Reports two digital inputs on cam-a. The listed names join the three target parts with slashes,
// for example io/cam-a/1.
class Inputs : public DeviceIO::IDigitalInputsControl {
public:
    DeviceIO::DigitalInputOptions GetDigitalInputOptions(DeviceIO::DigitalInputTarget const&) override { return {}; }
    DeviceIO::DigitalInput GetDigitalInputConfiguration(DeviceIO::DigitalInputTarget const&) override { return {}; }
    void SetDigitalInputConfiguration(DeviceIO::DigitalInput const&) override {}
    bool GetDigitalInputState(DeviceIO::DigitalInputTarget const&) override { return false; }
    std::vector<DeviceIO::DigitalInputTarget> GetDigitalInputs() override
    {
        return {DeviceIO::DigitalInputTarget("io", "cam-a", "1"), DeviceIO::DigitalInputTarget("io", "cam-a", "2")};
    }
};

// Reports a single relay output, listed as io/cam-a/r1.
class Relays : public DeviceIO::IRelayOutputsControl {
public:
    DeviceIO::RelayOutputOptions GetRelayOutputOptions(DeviceIO::RelayOutputTarget const&) override { return {}; }
    DeviceIO::RelayOutput GetRelayOutputConfiguration(DeviceIO::RelayOutputTarget const&) override { return {}; }
    void SetRelayOutputConfiguration(DeviceIO::RelayOutput const&) override {}
    void SetRelayOutputState(DeviceIO::RelayOutputTarget const&, bool) override {}
    bool GetRelayOutputState(DeviceIO::RelayOutputTarget const&) override { return false; }
    std::vector<DeviceIO::RelayOutputTarget> GetRelayOutputs() override
    {
        return {DeviceIO::RelayOutputTarget("io", "cam-a", "r1")};
    }
};

// devices is public so each test sets the list and its order. With {b, self, a}, the sources still
// come out with cam-a first, so the listing does not follow this vector's order.
class Manager : public Halvoran::Modules::Device::IDeviceManager {
public:
    std::vector<std::shared_ptr<Core::IMediaDevice>> GetDevices() override { return devices; }
    std::vector<std::shared_ptr<Core::IMediaDevice>> devices;
};

class Router : public Core::QzRouter {
public:
    // Registering the manager in the locator lets code that asks the "device-manager" module for
    // IDeviceManager find it.
    Router() { module.RegisterInterface<Halvoran::Modules::Device::IDeviceManager>(manager); }
    Core::QzBaseInterfaceLocator* GetModule(Core::QzModuleTarget const& target) override
    {
        // Any other module name gets nullptr.
        return target.GetModule() == "device-manager" ? &module : nullptr;
    }
    std::shared_ptr<Manager> manager = std::make_shared<Manager>();
    Core::QzBaseInterfaceLocator module;
};

TEST_F(NvrSettingsTest, DefaultDocumentReadsBackUnchanged)
{
    auto const configuration = Make();
    // With no router and no token manager, available_sources is written as an empty array.
    EXPECT_EQ(ToJson(*configuration, nullptr, nullptr), DEFAULT_DOCUMENT);
    // Feeding back the identical document stages nothing, so FromJson returns false.
    EXPECT_FALSE(FromJson(DEFAULT_DOCUMENT, *configuration));
    // An empty object, an array and a bare number all read as "no change" without throwing.
    for (auto const* document : {"{}", "[]", "7"}) {
        SCOPED_TRACE(document);
        EXPECT_FALSE(FromJson(document, *configuration));
    }
    EXPECT_FALSE(configuration->HasChanges());
}

TEST_F(NvrSettingsTest, ValuesAreStagedNotCommitted)
{
    auto const configuration = Make();
    // supported_array_modes is given as a string and still causes no error, because the read-only
    // keys are not read back in.
    EXPECT_TRUE(FromJson(R"({"array_mode":"Full Mirrored Pair","reap_time_ms":3600000,"index_mode":"StorageTime",
        "rtsp_server_settings":{"max_total_connections":0},"website_settings":{"enabled":true},
        "supported_array_modes":"ignored"})",
                         *configuration));
    EXPECT_TRUE(configuration->HasChanges());
    auto const storage = configuration->StorageConfig();
    EXPECT_EQ(storage.storageMode, Core::Storage::StorageMode::FullMirroredPair);
    // 3600000 ms becomes one hour.
    EXPECT_EQ(storage.reapTime, boost::posix_time::hours(1));
    EXPECT_EQ(storage.indexMode, Core::IndexMode::StorageTime);
    // Only max_total_connections was given, so it becomes 0 while max_connections_per_stream keeps
    // its default of 16.
    EXPECT_EQ(configuration->RTSPServerConfig(), (Halvoran::Modules::Rtsp::Server::RtspServerConfiguration{0, 16}));
    EXPECT_TRUE(configuration->WebSiteConfig().enabled);
    // Rolling back discards every staged value, so the written document matches the defaults
    // again.
    configuration->RollbackChanges();
    EXPECT_EQ(ToJson(*configuration, nullptr, nullptr), DEFAULT_DOCUMENT);
}

TEST_F(NvrSettingsTest, OnlyTheDifferingValueIsStaged)
{
    auto const configuration = Make();
    // array_mode equals the current value and is not staged. The unknown key is ignored and a null
    // rtsp_server_settings leaves the RTSP values alone. Only the website change counts, so the
    // call returns true.
    EXPECT_TRUE(FromJson(R"({"array_mode":"Basalt Mirror","website_settings":{"enabled":true},
        "website_settings_extra":1,"rtsp_server_settings":null})",
                         *configuration));
    EXPECT_TRUE(configuration->WebSiteConfig().enabled);
    EXPECT_EQ(configuration->RTSPServerConfig(), Halvoran::Modules::Rtsp::Server::RtspServerConfiguration());
    // A null website_settings stages nothing new, so this call returns false.
    EXPECT_FALSE(FromJson(R"({"website_settings":null})", *configuration));
}

TEST_F(NvrSettingsTest, InvalidDocumentsStageNothing)
{
    // Each case must throw this exact message and leave HasChanges false. Documents that also
    // carry a valid change, such as website enabled, show that the whole document is checked
    // before anything is staged.
    std::string const atLeast = "Invalid Reap Time. Time needs to be at least 3600000 ms(1 hour)";
    std::string const atMost = "Invalid Reap Time. Time needs to be at most 315569260000 ms(10 Years)";
    struct Case {
        char const* document;
        std::string message;
    } const cases[] = {
        {R"({"reap_time_ms":3599999,"website_settings":{"enabled":true}})", atLeast},
        {R"({"reap_time_ms":315569260001})", atMost},
        {R"({"reap_time_ms":-1})", atMost},
        {R"({"reap_time_ms":true})", "[json.exception.type_error.302] type must be number, but is boolean"},
        {R"({"array_mode":"full mirrored pair","website_settings":{"enabled":true}})",
         "Invalid Array Mode: full mirrored pair. Valid modes are either Full Mirrored Pair or Basalt Mirror"},
        {R"({"index_mode":"Storage","array_mode":"Basalt Mirror"})",
         "Invalid index timestamp: 'Storage', valid modes are 'SourceTime' or 'StorageTime'"},
        {R"({"array_mode":"x","reap_time_ms":1})",
         "Invalid Array Mode: x. Valid modes are either Full Mirrored Pair or Basalt Mirror"},
        {R"({"website_settings":{}})", "[json.exception.out_of_range.403] key 'enabled' not found"},
        {R"({"website_settings":[]})", "[json.exception.type_error.304] cannot use at() with array"},
        {R"({"website_settings":{"enabled":1}})", "[json.exception.type_error.302] type must be boolean, but is number"},
        {R"({"array_mode":1})", "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"available_sources":[{"type":1}],"website_settings":{"enabled":true}})",
         "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"website_settings":{"enabled":true}} x)",
         "[json.exception.parse_error.101] parse error at line 1, column 39: syntax error while parsing value - "
         "invalid literal; last read: '\"enabled\":true}} x'; expected end of input"},
    };
    auto const configuration = Make();
    for (auto const& c : cases) {
        SCOPED_TRACE(c.document);
        // MessageOf captures the what() text of the std::exception that the call throws.
        EXPECT_EQ(MessageOf<std::exception>([&] { FromJson(c.document, *configuration); }), c.message);
        EXPECT_FALSE(configuration->HasChanges());
    }
}

TEST_F(NvrSettingsTest, DeeplyNestedDocumentsStageNothing)
{
    auto const configuration = Make();
    // The outer object plus 512 arrays makes 513 levels, one past the limit, so parsing fails
    // before the valid array_mode is staged.
    auto const document = R"({"array_mode":"Full Mirrored Pair","x":)" + std::string(512, '[') +
                          std::string(512, ']') + "}";
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { FromJson(document, *configuration); }),
              "JSON nested deeper than 512 levels");
    EXPECT_FALSE(configuration->HasChanges());
}

TEST_F(NvrSettingsTest, ReapTimeLimitsAreInclusive)
{
    auto const configuration = Make();
    // 0 and both limit values are each accepted and read back unchanged.
    for (std::uint64_t const ms : {std::uint64_t{0}, std::uint64_t{3600000}, std::uint64_t{315569260000}}) {
        SCOPED_TRACE(ms);
        FromJson(Json{{"reap_time_ms", ms}}.dump(), *configuration);
        // ToJson shows the staged value here without any commit.
        EXPECT_EQ(Json::parse(ToJson(*configuration, nullptr, nullptr)).at("reap_time_ms"), ms);
    }
}

TEST_F(NvrSettingsTest, RouterListsDevicesButTheRecorder)
{
    // Registers the platform identity that lets the recorder's own device be recognised.
    nvr_testing::RegisterSystemId();
    auto const configuration = Make();
    auto router = std::make_shared<Router>();
    auto b = std::make_shared<Camera>("cam-b", std::vector<QzMediaSourceDeviceTarget>{
                                                   QzMediaSourceDeviceTarget("cam-b/main", Core::MediaType::composite, 0),
                                                   QzMediaSourceDeviceTarget("cam-b/sub", Core::MediaType::composite, 0)});
    auto a = std::make_shared<Camera>(
        "cam-a", std::vector<QzMediaSourceDeviceTarget>{
                     QzMediaSourceDeviceTarget("cam-a/main", Core::MediaType::h264, 0),
                     QzMediaSourceDeviceTarget("cam-a/main", Core::MediaType::composite, 0),
                     QzMediaSourceDeviceTarget("cam-a/main", Core::MediaType::aac, 0),
                     QzMediaSourceDeviceTarget("cam-a/sub", Core::MediaType::h264, 1)});
    auto inputs = std::make_shared<Inputs>();
    auto relays = std::make_shared<Relays>();
    a->RegisterInterface<DeviceIO::IDigitalInputsControl>(inputs);
    a->RegisterInterface<DeviceIO::IRelayOutputsControl>(relays);
    // Both capabilities stay set after the two calls, since the output lists both inputs and
    // relays.
    a->SetDeviceControlCaps(Core::Device::DigitalInputs);
    a->SetDeviceControlCaps(Core::Device::RelayOutputs);
    // The recorder's own device has SYSTEM_ID as its id and is dropped, leaving two sources.
    auto self = std::make_shared<Camera>(nvr_testing::SYSTEM_ID, std::vector<QzMediaSourceDeviceTarget>{});
    router->manager->devices = {b, self, a};

    auto const tokens = Halvoran::Onvif::TokenManager::Create();
    auto const sources = Json::parse(ToJson(*configuration, router, tokens)).at("available_sources");
    ASSERT_EQ(sources.size(), 2u);
    // Profiles are the distinct source addresses. Tracks are named profile/type/index, with
    // composite entries dropped and the names sorted, so cam-a/main lists aac then h264. Each
    // input and relay carries the token the manager gives its name.
    EXPECT_EQ(sources[0].dump(),
              R"({"address":"10.0.0.9:554","available_profiles":["cam-a/main","cam-a/sub"],"available_profiles_v2":[)"
              R"({"available_tracks":["cam-a/main/aac/0","cam-a/main/h264/0"],"profile":"cam-a/main"},)"
              R"({"available_tracks":["cam-a/sub/h264/1"],"profile":"cam-a/sub"}],)"
              R"("digital_inputs":[{"name":"io/cam-a/1","onvif_token":")" +
                  tokens->GetTokenForTarget("io/cam-a/1") +
                  R"("},{"name":"io/cam-a/2","onvif_token":")" + tokens->GetTokenForTarget("io/cam-a/2") +
                  R"("}],"relay_outputs":[{"name":"io/cam-a/r1","onvif_token":")" +
                  tokens->GetTokenForTarget("io/cam-a/r1") + R"("}],"type":"Onvif"})");
    // Only composite targets: one profile per source address, no tracks.
    EXPECT_EQ(sources[1].at("available_profiles_v2").dump(),
              R"([{"available_tracks":[],"profile":"cam-b/main"},{"available_tracks":[],"profile":"cam-b/sub"}])");
    // The token manager used by ToJson can map the token back to its target.
    EXPECT_EQ(tokens->GetTargetForToken(tokens->GetTokenForTarget("io/cam-a/r1")), "io/cam-a/r1");

    // Without a token manager the inputs carry no token.
    auto const plain = Json::parse(ToJson(*configuration, router, nullptr)).at("available_sources");
    // Without a token manager an input has only its name.
    EXPECT_EQ(plain[0].at("digital_inputs")[0].dump(), R"({"name":"io/cam-a/1"})");
}

TEST_F(NvrSettingsTest, ACapabilityWithoutItsControlFailsTheWrite)
{
    nvr_testing::RegisterSystemId();
    auto const configuration = Make();
    auto router = std::make_shared<Router>();
    auto camera = std::make_shared<Camera>("cam", std::vector<QzMediaSourceDeviceTarget>{});
    // The camera claims digital inputs but registers no IDigitalInputsControl, so writing the
    // document throws.
    camera->SetDeviceControlCaps(Core::Device::DigitalInputs);
    router->manager->devices = {camera};
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { ToJson(*configuration, router, nullptr); }),
              "Could not locate type in IOC");

    // A router without a device manager module lists nothing.
    struct Empty : Core::QzRouter {
        Core::QzBaseInterfaceLocator* GetModule(Core::QzModuleTarget const&) override { return nullptr; }
    };
    // No device manager means an empty available_sources, matching the default document.
    EXPECT_EQ(ToJson(*configuration, std::make_shared<Empty>(), nullptr), DEFAULT_DOCUMENT);
}

} // namespace
