// A loop block device over a temporary image file for one scope, made with
// losetup where the process may attach one; detached on destruction.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace disk_testing {

class LoopDevice {
public:
    LoopDevice(std::filesystem::path const& image, std::uintmax_t size);
    ~LoopDevice();
    LoopDevice(LoopDevice const&) = delete;
    LoopDevice& operator=(LoopDevice const&) = delete;

    bool Attached() const { return !path_.empty(); }
    // Why attaching failed.
    std::string const& Error() const { return error_; }
    // "/dev/loopN"
    std::string const& Path() const { return path_; }

private:
    std::string path_;
    std::string error_;
};

} // namespace disk_testing
