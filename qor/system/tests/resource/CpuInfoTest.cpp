/*
 * Tests how the CPU vendor and product are read from proc/cpuinfo. The implementer and part codes
 * are looked up in code tables, giving UnknownVendor or UnknownProduct when a code is absent,
 * malformed or out of range. ReadVendorAndProduct fills the vector it is given and leaves it
 * untouched when the file is missing. GetMapValue is tested on its own for its number parsing,
 * along with the Device JSON and the trim helpers.
 */
#include "qor/system/resource/posix/CpuInfo.h"

#include "qor/stx/Trim.h"

#include "FakeHost.h"

#include <boost/json/serialize.hpp>
#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

namespace {

using qor::system::resource::cpu::Device;
using qor::system::resource::posix::GetMapValue;
using qor::system::resource::posix::ReadVendorAndProduct;

class CpuInfoTest : public testing_support::FakeHostTest {
protected:
    // Reads into an empty vector, so each call shows only what one reading produces.
    std::vector<Device> Read()
    {
        std::vector<Device> devices;
        ReadVendorAndProduct(devices);
        return devices;
    }
};

TEST_F(CpuInfoTest, NamesTheFirstProcessorOfARealArmSample)
{
    // A real multi-processor sample still yields a single device, named from the first processor's
    // codes.
    CopySample("aarch64/cpuinfo", Dir() / "proc/cpuinfo");
    EXPECT_EQ(Read(), std::vector<Device>{Device("ARM", "Cortex-A72")});
}

TEST_F(CpuInfoTest, ProcessorsWithoutArmCodesAreUnknown)
{
    CopySample("x86-64/cpuinfo", Dir() / "proc/cpuinfo");
    EXPECT_EQ(Read(), std::vector<Device>{Device("UnknownVendor", "UnknownProduct")});
}

TEST_F(CpuInfoTest, CodesAndTheirNames)
{
    struct Case {
        char const* implementer;
        char const* part;
        char const* vendor;
        char const* product;
    };
    // Codes parse as hex with 0x or as decimal (65 is 0x41, 3336 is 0xd08), and trailing junk
    // after a valid prefix is ignored (0x41zz). A sign, an empty or bare 0x, or a vendor code
    // above 0xff gives UnknownVendor. A part code outside the table, such as 0x10000, gives
    // UnknownProduct. The product is named only for a known vendor, and the NVIDIA and Ampere
    // codes here have no product names; 0xc0d and 0xc0e share one name.
    Case const cases[] = {
        {"0x41", "0xd08", "ARM", "Cortex-A72"},
        {"0x4e", "0x004", "NVIDIA", "UnknownProduct"},
        {"0x141", "0xd08", "UnknownVendor", "UnknownProduct"},
        {"65", "0xd08", "ARM", "Cortex-A72"},
        {"0x41zz", "0xd03", "ARM", "Cortex-A53"},
        {"0x41", "0xc0d", "ARM", "Cortex-A17"},
        {"0x41", "0xc0e", "ARM", "Cortex-A17"},
        {"0x41", "0xd8e", "ARM", "Neoverse-N3"},
        {"0x41", "3336", "ARM", "Cortex-A72"},
        {"0x41", "0x", "ARM", "UnknownProduct"},
        {"0x41", "0x10000", "ARM", "UnknownProduct"},
        {"0xc0", "0xd08", "Ampere", "UnknownProduct"},
        {"0x", "0xd08", "UnknownVendor", "UnknownProduct"},
        {"", "0xd08", "UnknownVendor", "UnknownProduct"},
        {"+65", "0xd08", "UnknownVendor", "UnknownProduct"},
        {"-1", "0xd08", "UnknownVendor", "UnknownProduct"},
        {"zz", "0xd08", "UnknownVendor", "UnknownProduct"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.implementer) + " / " + c.part);
        // Each case overwrites the file with a minimal block holding just the two code lines.
        WriteFile("proc/cpuinfo", std::string("processor\t: 0\nCPU implementer\t: ") + c.implementer
                                      + "\nCPU part\t: " + c.part + "\n");
        EXPECT_EQ(Read(), std::vector<Device>{Device(c.vendor, c.product)});
    }
}

TEST_F(CpuInfoTest, PartBeforeImplementerStopsTheReading)
{
    // A part line seen before any implementer line ends the reading, so neither code is used.
    WriteFile("proc/cpuinfo", "CPU part\t: 0xd08\nCPU implementer\t: 0x41\n");
    EXPECT_EQ(Read(), std::vector<Device>{Device("UnknownVendor", "UnknownProduct")});
}

TEST_F(CpuInfoTest, FileWithoutTheLinesGivesAnUnknownDevice)
{
    // An empty file still adds one unknown device rather than none.
    WriteFile("proc/cpuinfo", "");
    EXPECT_EQ(Read(), std::vector<Device>{Device("UnknownVendor", "UnknownProduct")});
}

TEST_F(CpuInfoTest, MissingFileLeavesTheListUnchanged)
{
    std::vector<Device> devices{Device("a", "b"), Device("c", "d")};
    // With no cpuinfo file the call neither clears nor adds entries.
    ReadVendorAndProduct(devices);
    EXPECT_EQ(devices, (std::vector<Device>{Device("a", "b"), Device("c", "d")}));
}

TEST(CpuInfo, GetMapValueReadsBothBases)
{
    // The table is keyed by unsigned char, so 0x100 finds nothing instead of wrapping to 0; a
    // leading space and a number too large to parse also give none.
    std::map<unsigned char, std::string> const table{{0x41, "A"}, {10, "ten"}};
    EXPECT_EQ(GetMapValue(boost::string_view("0x41"), table), boost::optional<std::string>("A"));
    EXPECT_EQ(GetMapValue(boost::string_view("10"), table), boost::optional<std::string>("ten"));
    EXPECT_EQ(GetMapValue(boost::string_view("0x0a"), table), boost::optional<std::string>("ten"));
    EXPECT_EQ(GetMapValue(boost::string_view("0x100"), table), boost::none);
    EXPECT_EQ(GetMapValue(boost::string_view(" 10"), table), boost::none);
    EXPECT_EQ(GetMapValue(boost::string_view("99999999999999999999999"), table), boost::none);
}

TEST(CpuInfo, DeviceToJson)
{
    Device device("ARM", "Cortex-A72");
    EXPECT_EQ(boost::json::serialize(device.ToJson()), R"({"vendor":"ARM","product":"Cortex-A72"})");
    device.SetVendor("NVIDIA");
    device.SetProduct("Carmel");
    EXPECT_EQ(device.GetVendor(), "NVIDIA");
    EXPECT_EQ(device.GetProduct(), "Carmel");
}

TEST(Trim, RemovesWhiteSpaceAtTheEnds)
{
    // Trimming removes spaces, tabs and newlines at both ends only; the right-only variant keeps
    // the leading space and drops a trailing CR LF; a vertical tab counts as space.
    EXPECT_EQ(qor::stx::TrimCopy(" \tx\n"), "x");
    EXPECT_EQ(qor::stx::TrimCopy("   "), "");
    EXPECT_EQ(qor::stx::TrimCopy(""), "");
    EXPECT_EQ(qor::stx::TrimCopy("a b"), "a b");
    EXPECT_EQ(qor::stx::TrimRightCopyImpl(" x \r\n", qor::stx::IsStringView{}), " x");
    EXPECT_TRUE(qor::stx::IsNotSpace('x'));
    EXPECT_FALSE(qor::stx::IsNotSpace('\v'));
}

} // namespace
