// QzPlatformDiskStream: a storage stream over an existing block device.
//
// The device's size and sector size are read when the stream opens; Length()
// reports that size and SetLength always fails. The alignment is checked
// once, at opening: reads, writes and seeks are passed on unaligned.
#pragma once

#include <halvoran/application/core/QzPlatformFileStream.h>

#include <string>

namespace Halvoran::Application::Core {

class QzPlatformDiskStream : public QzPlatformFileStream {
public:
    class Impl;

    // Alignment 0 takes the device's sector size; any other value must be a
    // whole multiple of it (std::invalid_argument "Unaligned buffer size
    // specified"). Device errors are those of QzPlatformDiskInfo.
    QzPlatformDiskStream(std::string const& devicePath, IO::AccessMode accessMode, int alignment);
    ~QzPlatformDiskStream() override;
};

} // namespace Halvoran::Application::Core
