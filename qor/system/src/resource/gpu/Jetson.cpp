/*
 * GPU monitor for devices whose vendor is "Jetson", read from kernel text files. Utilisation comes
 * from the "device/load" file under the device path and temperature from thermal zone 1 under the
 * host's sys root; the three memory getters report 0. Readings that cannot be parsed throw, and
 * Gpu's Try getters turn them into empty values. CreateMonitor is the factory and throws
 * GpuNotSupported for any other vendor.
 */
#include "qor/system/resource/gpu/Jetson.h"

#include "HostFiles.h"

#include <boost/filesystem/path.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace qor::system::resource::gpu {

namespace {

// A file that cannot be opened reads as the empty text.
std::string ReadAll(std::string const& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// What the thermal zone reads when it has no reading.
constexpr int NoReading = -256000;

} // namespace

struct Jetson::Impl {
    std::uint32_t GetUtilisation() const
    {
        // The load counts in tenths of a percent.
        float const percent = std::stof(ReadAll((boost::filesystem::path(path) / "device" / "load").string())) / 10;
        // Converting a float outside the uint32 range to uint32 is undefined behaviour, so the
        // range check has to come before the cast.
        if (!std::isfinite(percent) || percent < 0 || percent >= 4294967296.0f)
            throw std::range_error("The GPU load reading is out of range");
        return static_cast<std::uint32_t>(percent);
    }

    std::uint32_t GetTemperature() const
    {
        int const millidegrees = std::stoi(ReadAll(host::SysFile("/class/thermal/thermal_zone1/temp")));
        if (millidegrees == NoReading)
            return 0;
        // Integer division truncates toward zero: 45500 gives 45, while -1 to -999 give 0 and pass
        // the check below.
        int const degrees = millidegrees / 1000;
        // Below zero the unsigned result would wrap into a huge temperature.
        if (degrees < 0)
            throw std::range_error("The GPU temperature reading is below zero");
        return static_cast<std::uint32_t>(degrees);
    }

    std::uint32_t GetDeviceCount() const { return 1; }
    std::string const& GetDeviceName() const { return modelName; }

    std::string modelName;
    std::string path;
};

GpuNotSupported::GpuNotSupported(hardware::gpu::DeviceInfo const& info)
    : std::runtime_error("No monitor implementation for " + info.GetVendor() + " GPU's")
{
}

GpuNotSupported::~GpuNotSupported() = default;

Jetson::Jetson(hardware::gpu::DeviceInfo const& info)
    : Gpu(info), impl_(std::make_unique<Impl>(Impl{info.GetProduct(), info.GetPath()}))
{
}

// The Gpu base is copied from `other`, while only the Impl is moved.
Jetson::Jetson(Jetson&& other) noexcept : Gpu(other), impl_(std::move(other.impl_)) {}

Jetson& Jetson::operator=(Jetson&& other) noexcept
{
    impl_.swap(other.impl_);
    return *this;
}

Jetson::~Jetson() = default;

void swap(Jetson& a, Jetson& b) noexcept
{
    a.impl_.swap(b.impl_);
}

// Requires a held Impl; a Jetson that has been moved from has none.
std::string const& Jetson::GetModelName() const
{
    return impl_->modelName;
}

std::uint64_t Jetson::GetTotalMemory() const
{
    return 0;
}

std::uint64_t Jetson::GetUsedMemory() const
{
    return 0;
}

std::uint64_t Jetson::GetAvailableMemory() const
{
    return 0;
}

std::uint32_t Jetson::GetUtilisation() const
{
    return impl_->GetUtilisation();
}

std::uint32_t Jetson::GetTemperature() const
{
    return impl_->GetTemperature();
}

std::shared_ptr<Gpu> CreateMonitor(hardware::gpu::DeviceInfo const& info)
{
    if (info.GetVendor() != "Jetson")
        throw GpuNotSupported(info);
    return std::make_shared<Jetson>(info);
}

} // namespace qor::system::resource::gpu
