// IDeviceManager: the module that knows the system's devices, as far as the
// NVR settings document asks it.
#pragma once

#include <halvoran/application/core/IMediaDevice.h>

#include <memory>
#include <vector>

namespace Halvoran::Modules::Device {

class IDeviceManager {
public:
    virtual ~IDeviceManager() = default;

    virtual std::vector<std::shared_ptr<Application::Core::IMediaDevice>> GetDevices() = 0;
};

} // namespace Halvoran::Modules::Device
