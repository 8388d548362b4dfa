/*
 * Tests integrated GPU discovery, which walks a devfreq class directory and keeps the entries
 * whose device link leads to a directory with a recognised of_node name. The fixture helper builds
 * each device under the platform tree and links it into the devfreq class. Tests can then mix
 * matching, non-matching and broken entries. Results are sorted by path before comparison because
 * directory order is not fixed.
 */
#include "qor/system/hardware/gpu/Enumerate.h"

#include "FakeHost.h"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

namespace {

using namespace qor::system::hardware::gpu;
namespace fs = std::filesystem;

class EnumerateTest : public testing_support::FakeHostTest {
protected:
    // A device directory with the given node name, linked from the devfreq class.
    void Device(std::string const& entry, std::string const& node)
    {
        fs::path const device = Dir() / "sys/devices/platform" / entry;
        WriteFile(device / "of_node/name", node);
        fs::create_directories(Dir() / "sys/class/devfreq" / entry);
        fs::create_symlink(device, Dir() / "sys/class/devfreq" / entry / "device");
    }
};

TEST_F(EnumerateTest, IntegratedGpusAreFoundByNodeName)
{
    // The name carries a trailing NUL, as device tree name files do, and it still matches.
    Device("17000000.gv11b", std::string("gv11b\0", 6));
    Device("gpu.0", "gpu");
    Device("mali.0", "mali");
    // A name that only starts with a known one is rejected, so matching is not by prefix.
    Device("gp.0", "gp10b-extra");
    // An entry with no device link and a plain file are both skipped without error.
    fs::create_directories(Dir() / "sys/class/devfreq/no-device");
    WriteFile("sys/class/devfreq/plain-file", "x");

    auto devices = ListIntegratedGPUs(Dir() / "sys/class/devfreq");
    std::sort(devices.begin(), devices.end(),
              [](DeviceInfo const& a, DeviceInfo const& b) { return a.GetPath() < b.GetPath(); });
    auto const devfreq = (Dir() / "sys/class/devfreq").string();
    EXPECT_EQ(devices, (std::vector<DeviceInfo>{DeviceInfo("Jetson", "gv11b", devfreq + "/17000000.gv11b"),
                                                DeviceInfo("Jetson", "gpu", devfreq + "/gpu.0")}));
    // EnumerateDevices with no argument finds the same two devices.
    EXPECT_EQ(EnumerateDevices().size(), 2u);
}

TEST_F(EnumerateTest, RelativeDirectoriesGiveAbsolutePaths)
{
    Device("gpu.0", "ga10b");
    auto const devices = ListIntegratedGPUs("sys/class/devfreq");
    ASSERT_EQ(devices.size(), 1u);
    // The relative directory still yields a path rooted at the fixture directory.
    EXPECT_EQ(devices[0].GetPath(), (Dir() / "sys/class/devfreq/gpu.0").string());
}

TEST_F(EnumerateTest, NoDevfreqDirectoryGivesNothing)
{
    // With no devfreq directory at all, both listings return empty rather than throwing.
    EXPECT_TRUE(EnumerateDevices().empty());
    EXPECT_TRUE(ListDedicatedGPUs().empty());
}

TEST(Enumerate, ThisMachine)
{
    // Runs against the real host; on machines without such GPUs the loop body never runs.
    for (auto const& device : EnumerateDevices()) {
        EXPECT_EQ(device.GetVendor(), "Jetson");
        EXPECT_FALSE(device.GetPath().empty());
    }
}

TEST(DeviceInfo, ToJsonLeavesThePathOut)
{
    // The bus and address constructor leaves the path out of the JSON, whose keys come out in
    // alphabetical order; the path constructor sets both ids to zero.
    DeviceInfo const info("Jetson", "gv11b", 3, 4);
    EXPECT_EQ(boost::json::serialize(info.ToJson()),
              R"({"address_id":4,"bus_id":3,"product":"gv11b","vendor":"Jetson"})");
    DeviceInfo const withPath("Jetson", "gpu", "/sys/x");
    EXPECT_EQ(withPath.GetPath(), "/sys/x");
    EXPECT_EQ(withPath.GetBusId(), 0u);
    EXPECT_EQ(withPath.GetAddressId(), 0u);
}

} // namespace
