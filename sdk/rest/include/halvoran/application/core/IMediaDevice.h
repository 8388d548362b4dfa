// IMediaDevice: the abstract base of every device the recorder manages. A
// device offers optional control interfaces through its interface locator,
// says which through its capability bits, and announces events through six
// signals.
//
// Devices are owned through std::shared_ptr. Each signal guards its own slot
// list, so connecting, disconnecting and emitting may happen on any thread.
// The capability bits are a plain word: an implementation sets them before
// it shares the device. A device that sets RelayOutputs (DigitalInputs)
// registers its IRelayOutputsControl (IDigitalInputsControl) in its own
// locator; callers resolve the interface only after IsSupportedCaps said yes.
#pragma once

#include <halvoran/application/core/DeviceInformation.h>
#include <halvoran/application/core/QzBaseInterfaceLocator.h>
#include <halvoran/application/core/QzMediaSourceTarget.h>

#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Halvoran::Application::DeviceIO {
class DigitalInputTarget;
class RelayOutputTarget;
} // namespace Halvoran::Application::DeviceIO

namespace Halvoran::Application::Core {

// Defined by the device implementations.
enum class DeviceStatus : std::int32_t;
class IMediaSource;

namespace Device {

enum Capabilities : std::uint32_t {
    RelayOutputs = 0x10,
    DigitalInputs = 0x20,
};

} // namespace Device

class IMediaDevice : public QzBaseInterfaceLocator, public std::enable_shared_from_this<IMediaDevice> {
public:
    ~IMediaDevice() override = default;

    virtual void Start() = 0;
    // The targets of the device's media sources.
    virtual std::vector<QzMediaSourceDeviceTarget> GetMediaSourceTargets() const = 0;
    virtual void Stop() = 0;
    virtual DeviceStatus GetStatus() const = 0;
    virtual std::weak_ptr<IMediaSource> GetMediaSource(QzMediaSourceTarget const& target) = 0;
    virtual std::string GetStatusText() const = 0;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() const = 0;
    virtual void Refresh() = 0;
    virtual void UpdateDeviceInformation(DeviceInformation const& information) = 0;
    virtual DeviceInformation GetDeviceInformation() const = 0;
    virtual std::string GetLastError() const = 0;
    virtual std::string GetFirmwareVersion() const = 0;
    virtual std::string GetModel() const = 0;
    virtual void Reboot() = 0;

    // True when every given bit is set (0 gives true).
    bool IsSupportedCaps(Device::Capabilities caps) const { return IsSupportedControlCaps(caps); }
    std::uint32_t GetCaps() const { return GetControlCaps(); }
    void SetDeviceControlCaps(Device::Capabilities caps) { SetControlCaps(caps); }
    void UnsetDeviceControlCaps(Device::Capabilities caps) { UnsetControlCaps(caps); }

    boost::signals2::signal<void(std::string const&, DeviceStatus)> StatusSignal;
    boost::signals2::signal<void(std::string const&)> TextSignal;
    boost::signals2::signal<void(std::weak_ptr<IMediaSource>)> MediaSourceSignal;
    boost::signals2::signal<void(std::string const&, QzMediaSourceTarget const&)> MediaSourceTargetSignal;
    boost::signals2::signal<void(std::vector<DeviceIO::RelayOutputTarget> const&)> RelayOutputsSignal;
    boost::signals2::signal<void(std::vector<DeviceIO::DigitalInputTarget> const&)> DigitalInputsSignal;
};

} // namespace Halvoran::Application::Core
