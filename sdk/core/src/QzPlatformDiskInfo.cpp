/*
 * Reads a Linux device's geometry: the path is checked with stat, opened read-only and queried
 * with the BLKSSZGET and BLKGETSIZE64 ioctls, and the sector count is derived from the two
 * results. The public class forwards to an Impl that holds the path, the platform log and the last
 * queried values. Initialise or the path constructor must run before the getters report anything
 * but zeros. Refresh repeats the query on the stored path, and every failure is logged at error
 * severity and thrown as std::runtime_error.
 */
#include "halvoran/application/core/QzPlatformDiskInfo.h"

#include "halvoran/application/core/QzPlatform.h"

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Halvoran::Application::Core {

namespace {

std::string ErrorText(int error)
{
    return std::system_category().message(error);
}

// Records below the log's configured threshold are dropped.
void Record(ILog& log, QzLogSeverity severity, std::string const& text)
{
    if (log.GetMaxSeverity() <= severity)
        log.Write(text, severity);
}

} // namespace

class QzPlatformDiskInfo::Impl {
public:
    Impl() : log(QzPlatform::Instance().Log()) {}

    void OnInitialise();

    std::shared_ptr<ILog> log;
    std::string devicePath;
    std::int32_t sectorSize = 0;
    std::int64_t sectorCount = 0;
    std::uint64_t sizeBytes = 0;
};

void QzPlatformDiskInfo::Impl::OnInitialise()
{
    struct stat status {};
    bool valid = true;
    if (::stat(devicePath.c_str(), &status) != 0) {
        Record(*log, QZLS_ERROR,
               "QzPlatformDiskInfo::IsValid: Failed to stat device file " + devicePath + " error " + ErrorText(errno));
        valid = false;
    }
    // A failed stat leaves status zeroed, and the valid flag sends that case to the same throw;
    // only block and character devices get past this check.
    if (!valid || !(S_ISBLK(status.st_mode) || S_ISCHR(status.st_mode))) {
        Record(*log, QZLS_ERROR, "QzPlatformDiskInfo::Initialise: Invalid device file " + devicePath);
        throw std::runtime_error("Device does not exist");
    }

    int const fd = ::open(devicePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::string const error = ErrorText(errno);
        Record(*log, QZLS_ERROR,
               "QzPlatformDiskInfo::Initialise: Failed to open device file " + devicePath + " error " + error);
        throw std::runtime_error("open error " + devicePath + " " + error);
    }
    auto const fail = [&](char const* request) {
        // errno is copied before close, which could overwrite it, and the descriptor is closed
        // before throwing so that a failed query does not leak it.
        std::string const error = ErrorText(errno);
        ::close(fd);
        Record(*log, QZLS_ERROR,
               "QzPlatformDiskInfo::Initialise: Failed to query device file " + devicePath + " error " + error);
        throw std::runtime_error(request);
    };
    int size = 0;
    if (::ioctl(fd, BLKSSZGET, &size) != 0)
        fail("BLKSSZGET");
    sectorSize = size;
    std::uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0)
        fail("BLKGETSIZE64");
    ::close(fd);

    // For example, 1,000,204,886,016 bytes with 512-byte sectors gives 1,953,525,168 sectors; the
    // integer division drops any trailing partial sector.
    sizeBytes = bytes;
    // A device that reports no sector size would make the division fault.
    sectorCount = sectorSize > 0 ? static_cast<std::int64_t>(sizeBytes) / sectorSize : 0;
    Record(*log, QZLS_DEBUG,
           "QzPlatformDiskInfo::Initialise: Successfully got device info for " + devicePath +
               " SC: " + std::to_string(sectorCount) + " BYTESIZE: " + std::to_string(sizeBytes) +
               " SS: " + std::to_string(sectorSize));
}

QzPlatformDiskInfo::QzPlatformDiskInfo() : impl_(std::make_unique<Impl>()) {}

QzPlatformDiskInfo::QzPlatformDiskInfo(std::string const& devicePath) : impl_(std::make_unique<Impl>())
{
    impl_->devicePath = devicePath;
    impl_->OnInitialise();
}

QzPlatformDiskInfo::~QzPlatformDiskInfo() = default;

void QzPlatformDiskInfo::Initialise(std::string const& devicePath)
{
    impl_->devicePath = devicePath;
    impl_->OnInitialise();
}

void QzPlatformDiskInfo::Refresh()
{
    impl_->OnInitialise();
    // Raised only after a successful query, since a throw from OnInitialise skips it.
    Refreshed();
}

// These getters return the last queried values, which are zeros and an empty path before any
// query.
std::uint64_t QzPlatformDiskInfo::DiskSizeBytes() const { return impl_->sizeBytes; }

std::int32_t QzPlatformDiskInfo::SectorSize() const { return impl_->sectorSize; }

std::int64_t QzPlatformDiskInfo::SectorCount() const { return impl_->sectorCount; }

std::string QzPlatformDiskInfo::DevicePath() const { return impl_->devicePath; }

} // namespace Halvoran::Application::Core
