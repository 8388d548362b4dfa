// QzPlatformDiskInfo: path, size, logical sector size and sector count of
// one storage device, read from the kernel when built with a path, by
// Initialise and by Refresh.
//
// Failures are written to the platform log at QZLS_ERROR and thrown as
// std::runtime_error; a failed read keeps the earlier numbers. One thread at
// a time; Refreshed has its own lock and is raised after a successful
// Refresh only.
#pragma once

#include <halvoran/application/core/IRefreshable.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Halvoran::Application::Core {

class QzPlatformDiskInfo : public IRefreshable {
public:
    // Nothing is read: empty path, zero numbers. Needs the platform log.
    QzPlatformDiskInfo();
    // Reads the device; throws "Device does not exist", "open error <path>
    // <error>", "BLKSSZGET" or "BLKGETSIZE64".
    explicit QzPlatformDiskInfo(std::string const& devicePath);
    ~QzPlatformDiskInfo() override;
    QzPlatformDiskInfo(QzPlatformDiskInfo const&) = delete;
    QzPlatformDiskInfo& operator=(QzPlatformDiskInfo const&) = delete;

    // Keeps the new path even when reading it fails.
    void Initialise(std::string const& devicePath);
    void Refresh() override;

    std::uint64_t DiskSizeBytes() const;
    std::int32_t SectorSize() const;
    std::int64_t SectorCount() const;
    std::string DevicePath() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Halvoran::Application::Core
