/*
 * Opens a raw device as a stream by reusing the file stream's implementation with OpenExisting and
 * replacing three operations. Length reports the device size from QzPlatformDiskInfo, SetLength
 * always throws, and Initialise queries the device and validates the alignment before the base
 * open runs. The file stream's constructor calls Initialise through the implementation pointer, so
 * this override runs during construction.
 */
#include "halvoran/application/core/QzPlatformDiskStream.h"

#include "QzPlatformFileStreamImpl.h"

#include "halvoran/application/core/QzPlatformDiskInfo.h"

#include <stdexcept>

namespace Halvoran::Application::Core {

class QzPlatformDiskStream::Impl : public QzPlatformFileStream::Impl {
public:
    Impl(std::string const& devicePath, IO::AccessMode accessMode, int alignment)
        : QzPlatformFileStream::Impl(devicePath, IO::CreateMode::OpenExisting, accessMode), alignment_(alignment)
    {
    }

    // The size read at opening.
    std::int64_t Length() const override { return static_cast<std::int64_t>(diskInfo_.DiskSizeBytes()); }

    void SetLength(std::int64_t) override
    {
        Record("QzPlatformDiskStream::SetLength: Operation not allowed for " + path_ + " with handle " +
               std::to_string(descriptor_));
        throw std::runtime_error("Unsupported operation on a device");
    }

    void Initialise() override
    {
        diskInfo_.Initialise(path_);
        std::int32_t const sectorSize = diskInfo_.SectorSize();
        // Zero means the sector size is used. Otherwise the alignment must be a multiple of a
        // positive sector size: 4096 with 512-byte sectors passes, and 1000 throws.
        if (alignment_ == 0) {
            alignment_ = sectorSize;
        } else if (sectorSize <= 0 || alignment_ % sectorSize != 0) {
            Record("QzPlatformDiskStream::Initialise: Invalid alignment " + path_ + " ALIGN: " +
                   std::to_string(alignment_) + ", " + std::to_string(sectorSize));
            throw std::invalid_argument("Unaligned buffer size specified");
        }
        QzPlatformFileStream::Impl::Initialise();
    }

private:
    std::int32_t alignment_;
    QzPlatformDiskInfo diskInfo_;
};

QzPlatformDiskStream::QzPlatformDiskStream(std::string const& devicePath, IO::AccessMode accessMode, int alignment)
    : QzPlatformFileStream(std::make_unique<Impl>(devicePath, accessMode, alignment))
{
}

QzPlatformDiskStream::~QzPlatformDiskStream()
{
    // The base destructor closes again afterwards; that is harmless because Close does nothing
    // once the descriptor is -1.
    Close();
}

} // namespace Halvoran::Application::Core
