// Gpu: the monitor of one graphics processor. Each reading opens the kernel
// files anew; readings change no state, so one monitor may be read from
// several threads at once.
#pragma once

#include <qor/system/Export.h>
#include <qor/system/hardware/gpu/DeviceInfo.h>

#include <boost/json/object.hpp>
#include <boost/optional/optional.hpp>

#include <cstdint>

namespace qor::system::resource {

class QOR_SYSTEM_API Gpu {
public:
    virtual ~Gpu();
    virtual std::string const& GetModelName() const;
    virtual std::uint64_t GetTotalMemory() const = 0;
    virtual std::uint64_t GetUsedMemory() const = 0;
    virtual std::uint64_t GetAvailableMemory() const = 0;
    // Percent.
    virtual std::uint32_t GetUtilisation() const = 0;
    // Degrees Celsius.
    virtual std::uint32_t GetTemperature() const = 0;

    hardware::gpu::DeviceInfo const& GetDeviceInfo() const noexcept { return info_; }

    // The readers above; a failure is written as "Error: " + what() to the
    // standard error stream and gives no value.
    boost::optional<std::uint64_t> TryGetTotalMemory() const noexcept;
    boost::optional<std::uint64_t> TryGetUsedMemory() const noexcept;
    boost::optional<std::uint64_t> TryGetAvailableMemory() const noexcept;
    boost::optional<std::uint32_t> TryGetUtilisation() const noexcept;
    boost::optional<std::uint32_t> TryGetTemperature() const noexcept;

    // {"device", "name", "utilisation", "temperature", "memory": {"total", "used", "available"}};
    // a figure that cannot be read is null.
    boost::json::object ToJson() const;

protected:
    explicit Gpu(hardware::gpu::DeviceInfo info) noexcept : info_(std::move(info)) {}
    Gpu(Gpu const&) = default;
    Gpu& operator=(Gpu const&) = default;

private:
    hardware::gpu::DeviceInfo info_;
};

} // namespace qor::system::resource
