/*
 * Attaches a loop device for a test. The image file is created or truncated, sized, and passed to
 * losetup --find --show, and the printed device path is kept; the destructor detaches it with
 * losetup -d. Any failure leaves path_ empty and records the reason in error_.
 */
#include "LoopDevice.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include <unistd.h>

namespace disk_testing {

namespace {

// Returns the command's output and sets status to pclose's wait status, or to -1 when popen fails.
// Callers add 2>&1 so that error text is captured too.
std::string Run(std::string const& command, int& status)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    status = ::pclose(pipe);
    return output;
}

} // namespace

LoopDevice::LoopDevice(std::filesystem::path const& image, std::uintmax_t size)
{
    if (::geteuid() != 0) {
        error_ = "not running as root";
        return;
    }
    {
        // Opening the stream creates or empties the image, so resize_file then leaves exactly size
        // zero bytes.
        std::ofstream file(image, std::ios::binary);
    }
    std::filesystem::resize_file(image, size);
    int status = 0;
    std::string output = Run("losetup --find --show '" + image.string() + "' 2>&1", status);
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    // A result counts as a device only with a zero status and a "/dev/" prefix; rfind at position
    // 0 tests the prefix.
    if (status != 0 || output.rfind("/dev/", 0) != 0) {
        error_ = output.empty() ? "losetup failed" : output;
        return;
    }
    path_ = output;
}

LoopDevice::~LoopDevice()
{
    if (path_.empty())
        return;
    int status = 0;
    Run("losetup -d '" + path_ + "' 2>&1", status);
}

} // namespace disk_testing
