/*
 * Finds integrated GPUs by walking the devfreq class directory under the sys root and reading each
 * device's device-tree node name. Devices whose name equals an entry of the fixed list are kept,
 * each with a fixed vendor text and its absolute directory.
 */
#include "qor/system/hardware/gpu/Enumerate.h"

#include "HostFiles.h"

#include <boost/filesystem/operations.hpp>

#include <array>
#include <fstream>
#include <iterator>

namespace qor::system::hardware::gpu {

namespace {

// Device-tree node names of the integrated GPUs.
constexpr std::array<char const*, 4> IntegratedGPUList{"gv11b", "gp10b", "ga10b", "gpu"};

std::string ReadAll(boost::filesystem::path const& path)
{
    std::ifstream file(path.string(), std::ios::binary);
    // Read in binary so the trailing NUL byte survives for the trim below; a file that fails to
    // open yields an empty text.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

std::vector<DeviceInfo> ListIntegratedGPUs(boost::filesystem::path directory)
{
    std::vector<DeviceInfo> devices;
    if (!boost::filesystem::is_directory(directory))
        return devices;
    for (boost::filesystem::directory_iterator entry(directory), end; entry != end; ++entry) {
        // The status follows links: the devfreq class holds links to the devices.
        if (!boost::filesystem::is_directory(entry->path()))
            continue;
        auto const nameFile = entry->path() / "device" / "of_node" / "name";
        if (!boost::filesystem::is_regular_file(nameFile))
            continue;
        std::string content = ReadAll(boost::filesystem::absolute(nameFile));
        // Device-tree strings end in a NUL byte.
        content.resize(std::min(content.size(), content.find('\0')));
        for (char const* name : IntegratedGPUList) {
            if (content == name) {
                // The matching list entry, not the read text, is stored, along with the absolute
                // device directory.
                devices.emplace_back("Jetson", name, boost::filesystem::absolute(entry->path()).string());
                break;
            }
        }
    }
    return devices;
}

std::vector<DeviceInfo> ListDedicatedGPUs()
{
    return {};
}

std::vector<DeviceInfo> EnumerateDevices()
{
    // SysFile adds no separator, so the relative path carries its own leading and trailing
    // slashes.
    return ListIntegratedGPUs(host::SysFile("/class/devfreq/"));
}

} // namespace qor::system::hardware::gpu
