/*
 * Tests the memory monitor. It takes the physical total and in-use figures from proc/meminfo, the
 * process size and resident figures from proc/self/status, and the virtual totals from sysinfo.
 * In-use is the total less MemAvailable, or less free, buffers and cache when MemAvailable is
 * absent, and never goes below zero. Update rereads the files and keeps earlier figures for any
 * file or line it cannot use.
 */
#include "qor/system/resource/Memory.h"

#include "FakeHost.h"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <fstream>

#include <sys/sysinfo.h>

namespace {

using qor::system::resource::Memory;

class MemoryTest : public testing_support::FakeHostTest {
protected:
    void Status(std::string const& text) { WriteFile("proc/self/status", "Name:\ttest\n" + text); }
};

TEST_F(MemoryTest, PhysicalFiguresFromMemInfo)
{
    WriteFile("proc/meminfo", "MemTotal:        3974656 kB\nMemFree:          100000 kB\n"
                              "MemAvailable:    2000000 kB\nBuffers:           10000 kB\nCached:   500000 kB\n");
    Memory const memory;
    // 3974656 kB times 1024 is 4070047744 bytes; in-use subtracts only MemAvailable, ignoring
    // MemFree, Buffers and Cached.
    EXPECT_EQ(memory.GetPhysicalTotal(), 4070047744u);
    EXPECT_EQ(memory.GetPhysicalInUse(), (3974656u - 2000000u) * 1024u);
}

TEST_F(MemoryTest, WithoutMemAvailableFreeBuffersAndCacheCount)
{
    struct Case {
        char const* name;
        char const* meminfo;
        std::uint64_t inUse;
    };
    // 4000 - 1000 - 200 - 300 gives 2500 kB, with SwapCached not subtracted; with MemAvailable
    // above the total, in-use is 0 rather than a wrapped value.
    Case const cases[] = {
        {"all three", "MemTotal: 4000 kB\nMemFree: 1000 kB\nBuffers: 200 kB\nCached: 300 kB\nSwapCached: 50 kB\n",
         2500 * 1024},
        {"free only", "MemTotal: 4000 kB\nMemFree: 1000 kB\n", 3000 * 1024},
        {"more free than total", "MemTotal: 4000 kB\nMemAvailable: 5000 kB\n", 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("proc/meminfo", c.meminfo);
        Memory const memory;
        EXPECT_EQ(memory.GetPhysicalTotal(), 4000u * 1024);
        EXPECT_EQ(memory.GetPhysicalInUse(), c.inUse);
    }
}

TEST_F(MemoryTest, NothingToComputeInUseFromKeepsIt)
{
    WriteFile("proc/meminfo", "MemTotal: 4000 kB\nMemAvailable: 1000 kB\n");
    Memory memory;
    // The new file gives no free figures, so in-use keeps its earlier 3000 kB while the total
    // changes.
    WriteFile("proc/meminfo", "MemTotal: 8000 kB\n");
    memory.Update();
    EXPECT_EQ(memory.GetPhysicalTotal(), 8000u * 1024);
    EXPECT_EQ(memory.GetPhysicalInUse(), 3000u * 1024);
}

TEST_F(MemoryTest, ProcessFiguresAndUnits)
{
    struct Case {
        char const* status;
        std::uint64_t size;
        std::uint64_t resident;
    };
    // Units from kB to PB are powers of 1024, and no unit or a bytes unit means bytes. An
    // unparsable number or an empty value gives 0.
    Case const cases[] = {
        {"VmSize:\t  2048 kB\nVmRSS:\t  1024 kB\n", 2048u << 10, 1024u << 10},
        {"VmSize:\t 3 MB\nVmRSS:\t 1 GB\n", 3ull << 20, 1ull << 30},
        {"VmSize:\t 2 TB\nVmRSS:\t 1 PB\n", 2ull << 40, 1ull << 50},
        {"VmSize:\t 5000\nVmRSS:\t 7 bytes\n", 5000, 7},
        {"VmSize:\t x kB\nVmRSS:\n", 0, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.status);
        Status(c.status);
        Memory const memory;
        EXPECT_EQ(memory.GetVirtualProcess(), c.size);
        EXPECT_EQ(memory.GetPhysicalProcess(), c.resident);
    }
}

TEST_F(MemoryTest, MissingFilesKeepThePreviousFigures)
{
    WriteFile("proc/meminfo", "MemTotal: 4000 kB\nMemAvailable: 1000 kB\n");
    Status("VmSize: 10 kB\nVmRSS: 5 kB\n");
    Memory memory;
    // Removing the whole proc tree makes both file reads fail, and no figure changes.
    std::filesystem::remove_all(Dir() / "proc");
    memory.Update();
    EXPECT_EQ(memory.GetPhysicalTotal(), 4000u * 1024);
    EXPECT_EQ(memory.GetPhysicalInUse(), 3000u * 1024);
    EXPECT_EQ(memory.GetVirtualProcess(), 10u * 1024);
    EXPECT_EQ(memory.GetPhysicalProcess(), 5u * 1024);
}

TEST_F(MemoryTest, VirtualFiguresComeFromSysinfo)
{
    Memory const memory;
    struct sysinfo info {};
    ASSERT_EQ(::sysinfo(&info), 0);
    // The virtual total is RAM plus swap in sysinfo's memory units; in-use is only bounded here
    // because it changes on a live system.
    EXPECT_EQ(memory.GetVirtualTotal(), (std::uint64_t{info.totalram} + info.totalswap) * info.mem_unit);
    EXPECT_LE(memory.GetVirtualInUse(), memory.GetVirtualTotal());
    EXPECT_GT(memory.GetVirtualInUse(), 0u);
}

TEST_F(MemoryTest, ToJsonNamesEveryFigureInOrder)
{
    WriteFile("proc/meminfo", "MemTotal: 4 kB\nMemAvailable: 1 kB\n");
    Status("VmSize: 3 kB\nVmRSS: 2 kB\n");
    Memory const memory;
    // The virtual figures come from the live system, so they are read back and spliced into the
    // expected text. The rest follows from 4 kB total, 1 kB available, 3 kB size and 2 kB
    // resident.
    auto const total = std::to_string(memory.GetVirtualTotal());
    auto const inUse = std::to_string(memory.GetVirtualInUse());
    EXPECT_EQ(boost::json::serialize(memory.ToJson()),
              R"({"virtual":{"total":)" + total + R"(,"in_use":)" + inUse
                  + R"(,"process":3072},"physical":{"total":4096,"in_use":3072,"process":2048}})");
}

TEST_F(MemoryTest, RealSampleOfThisMachine)
{
    CopySample("x86-64/meminfo", Dir() / "proc/meminfo");
    std::ifstream sample(std::string(QOR_SYSTEM_TEST_DATA) + "/x86-64/meminfo");
    std::string label;
    std::uint64_t total = 0;
    // The sample's first label and number give the expected total directly.
    sample >> label >> total;
    ASSERT_EQ(label, "MemTotal:");
    Memory const memory;
    EXPECT_EQ(memory.GetPhysicalTotal(), total * 1024);
    EXPECT_LT(memory.GetPhysicalInUse(), memory.GetPhysicalTotal());
}

TEST_F(MemoryTest, MovedFromMonitorKeepsWorking)
{
    WriteFile("proc/meminfo", "MemTotal: 4 kB\n");
    Memory first;
    Memory second(std::move(first));
    // A moved-from monitor still reports its figures.
    EXPECT_EQ(first.GetPhysicalTotal(), 4096u);
    EXPECT_EQ(second.GetPhysicalTotal(), 4096u);
    first = std::move(second);
    EXPECT_EQ(first.GetPhysicalTotal(), 4096u);
}

TEST(Memory, ThisMachine)
{
    Memory const memory;
    EXPECT_GT(memory.GetPhysicalTotal(), 0u);
    EXPECT_GT(memory.GetPhysicalInUse(), 0u);
    EXPECT_LT(memory.GetPhysicalInUse(), memory.GetPhysicalTotal());
    EXPECT_GT(memory.GetPhysicalProcess(), 0u);
    // The resident size can never exceed the virtual size of the same process.
    EXPECT_GE(memory.GetVirtualProcess(), memory.GetPhysicalProcess());
}

} // namespace
