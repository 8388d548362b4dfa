// Enumeration of the device's graphics processors: the integrated GPUs that
// the kernel's devfreq class shows, found by their device-tree node names.
#pragma once

#include <qor/system/Export.h>
#include <qor/system/hardware/gpu/DeviceInfo.h>

#include <boost/filesystem/path.hpp>

#include <vector>

namespace qor::system::hardware::gpu {

// Entries of `directory` whose device/of_node/name file names an integrated
// GPU ("gv11b", "gp10b", "ga10b", "gpu"), as vendor "Jetson", in directory order.
QOR_SYSTEM_API std::vector<DeviceInfo> ListIntegratedGPUs(boost::filesystem::path directory);
// No device class is searched for dedicated GPUs: always empty.
QOR_SYSTEM_API std::vector<DeviceInfo> ListDedicatedGPUs();
// ListIntegratedGPUs(<sys root>/class/devfreq/).
QOR_SYSTEM_API std::vector<DeviceInfo> EnumerateDevices();

} // namespace qor::system::hardware::gpu
