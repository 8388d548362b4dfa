// Jetson: the monitor of an NVIDIA Jetson integrated GPU (load from its
// devfreq device, temperature from <sys root>/class/thermal/thermal_zone1/temp),
// and CreateMonitor, which picks the monitor for a device.
#pragma once

#include <qor/system/Export.h>
#include <qor/system/resource/Gpu.h>

#include <memory>
#include <stdexcept>

namespace qor::system::resource::gpu {

class QOR_SYSTEM_API GpuNotSupported : public std::runtime_error {
public:
    // "No monitor implementation for <vendor> GPU's"
    explicit GpuNotSupported(hardware::gpu::DeviceInfo const& info);
    ~GpuNotSupported() override;
};

class QOR_SYSTEM_API Jetson final : public Gpu {
public:
    explicit Jetson(hardware::gpu::DeviceInfo const& info);
    // Takes over `other`'s implementation; `other` may then only be destroyed or assigned to.
    Jetson(Jetson&& other) noexcept;
    // Exchanges the implementations only; each keeps its own description.
    Jetson& operator=(Jetson&& other) noexcept;
    ~Jetson() override;

    std::string const& GetModelName() const override;
    // No memory figure is read: always 0.
    std::uint64_t GetTotalMemory() const override;
    std::uint64_t GetUsedMemory() const override;
    std::uint64_t GetAvailableMemory() const override;
    // The devfreq load (tenths of a percent) in whole percent. The standard
    // conversion exceptions for an unreadable file; std::range_error for a
    // negative or non-finite load.
    std::uint32_t GetUtilisation() const override;
    // Whole degrees Celsius; the kernel's "no reading" value -256000 gives 0.
    // std::range_error for readings below zero degrees.
    std::uint32_t GetTemperature() const override;

    QOR_SYSTEM_API friend void swap(Jetson& a, Jetson& b) noexcept;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A monitor for `info`: Jetson when its vendor is exactly "Jetson", else GpuNotSupported.
QOR_SYSTEM_API std::shared_ptr<Gpu> CreateMonitor(hardware::gpu::DeviceInfo const& info);

} // namespace qor::system::resource::gpu
