/*
 * Tests the behaviour IMediaDevice supplies on top of its pure virtual methods, through a stub
 * whose overrides do nothing. That behaviour is a capability bit set, a registry of control
 * interfaces resolved by type, and boost::signals2 signals. The signals are emitted, connected and
 * disconnected from several threads at once.
 */
#include <halvoran/application/core/IMediaDevice.h>

#include <halvoran/application/deviceio/DeviceIOTargets.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace Halvoran::Application::Core;
using Halvoran::Application::DeviceIO::DigitalInputTarget;
using Halvoran::Application::DeviceIO::RelayOutputTarget;

// Every override is a no-op, so only the behaviour implemented in IMediaDevice itself is
// exercised.
class Camera : public IMediaDevice {
public:
    void Start() override {}
    std::vector<QzMediaSourceDeviceTarget> GetMediaSourceTargets() const override { return {}; }
    void Stop() override {}
    DeviceStatus GetStatus() const override { return DeviceStatus{}; }
    std::weak_ptr<IMediaSource> GetMediaSource(QzMediaSourceTarget const&) override { return {}; }
    std::string GetStatusText() const override { return {}; }
    void Connect() override {}
    void Disconnect() override {}
    bool IsConnected() const override { return false; }
    void Refresh() override {}
    void UpdateDeviceInformation(DeviceInformation const&) override {}
    DeviceInformation GetDeviceInformation() const override { return {}; }
    std::string GetLastError() const override { return {}; }
    std::string GetFirmwareVersion() const override { return {}; }
    std::string GetModel() const override { return {}; }
    void Reboot() override {}
};

TEST(IMediaDevice, CapabilityBits)
{
    Camera camera;
    EXPECT_EQ(camera.GetCaps(), 0u);
    EXPECT_FALSE(camera.IsSupportedCaps(Device::RelayOutputs));
    // An empty capability set is supported, since IsSupportedCaps needs every requested bit
    // present and none are requested.
    EXPECT_TRUE(camera.IsSupportedCaps(Device::Capabilities{}));
    camera.SetDeviceControlCaps(Device::RelayOutputs);
    camera.SetDeviceControlCaps(Device::DigitalInputs);
    // Both flags together give 0x30, and unsetting RelayOutputs leaves 0x20. So the two flags are
    // separate bits, and Unset clears only its own.
    EXPECT_EQ(camera.GetCaps(), 0x30u);
    camera.UnsetDeviceControlCaps(Device::RelayOutputs);
    EXPECT_EQ(camera.GetCaps(), 0x20u);
    // With only DigitalInputs left, asking for both bits fails; a partial match is not supported.
    EXPECT_FALSE(camera.IsSupportedCaps(static_cast<Device::Capabilities>(0x30)));
    EXPECT_TRUE(camera.IsSupportedCaps(Device::DigitalInputs));
}

TEST(IMediaDevice, ControlInterfacesResolveThroughTheLocator)
{
    struct Control {
        int value = 7;
    };
    auto camera = std::make_shared<Camera>();
    auto control = std::make_shared<Control>();
    // ResolveInterface<Control> finds the registered shared_ptr by its type; a type never
    // registered throws runtime_error instead of returning null.
    camera->RegisterInterface(control);
    EXPECT_EQ(camera->ResolveInterface<Control>()->value, 7);
    EXPECT_THROW(camera->ResolveInterface<int>(), std::runtime_error);
    // shared_from_this yields the same owner as the make_shared pointer holding the camera.
    EXPECT_EQ(camera->shared_from_this(), camera);
}

// Emitting while other threads connect and disconnect slots neither loses
// the slot that stays connected nor crashes.
TEST(IMediaDevice, SignalsAreRaisedFromSeveralThreads)
{
    Camera camera;
    std::atomic<int> relayCalls{0};
    std::atomic<int> inputCalls{0};
    auto const steady = camera.RelayOutputsSignal.connect(
        [&](std::vector<RelayOutputTarget> const& targets) { relayCalls += static_cast<int>(targets.size()); });
    camera.DigitalInputsSignal.connect([&](std::vector<DigitalInputTarget> const&) { ++inputCalls; });
    std::vector<std::thread> churn;
    for (int i = 0; i < 2; ++i) {
        churn.emplace_back([&] {
            for (int round = 0; round < 500; ++round) {
                // scoped_connection disconnects when it leaves scope, so each round adds and
                // removes one relay slot and one text slot while the emitters run.
                boost::signals2::scoped_connection relay = camera.RelayOutputsSignal.connect([](auto const&) {});
                boost::signals2::scoped_connection text = camera.TextSignal.connect([](std::string const&) {});
            }
        });
    }
    constexpr int emitters = 4;
    constexpr int rounds = 500;
    std::vector<std::thread> emitting;
    for (int i = 0; i < emitters; ++i) {
        emitting.emplace_back([&] {
            std::vector<RelayOutputTarget> const one{RelayOutputTarget("m", "d", "1")};
            for (int round = 0; round < rounds; ++round) {
                camera.RelayOutputsSignal(one);
                // Emitted with an empty vector; the slot counts calls, not targets, so it still
                // adds one.
                camera.DigitalInputsSignal({});
                camera.TextSignal("text");
            }
        });
    }
    for (auto& thread : emitting) {
        thread.join();
    }
    for (auto& thread : churn) {
        thread.join();
    }
    // 4 emitters times 500 rounds gives 2000 for each counter; a lost or doubled call would change
    // it.
    EXPECT_EQ(relayCalls, emitters * rounds);
    EXPECT_EQ(inputCalls, emitters * rounds);
    // The churn must not have disconnected the slot connected before it began.
    EXPECT_TRUE(steady.connected());
}

} // namespace
