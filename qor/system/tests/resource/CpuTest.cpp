/*
 * Tests the CPU monitor, which reads proc/stat, the core directories under sys/devices/system/cpu,
 * proc/cpuinfo and a coretemp hardware monitor when built and on each Update. Loads are the busy
 * share of the ticks between the two latest samples, per core and overall. The core count comes
 * from consecutive cpuN directories and bounds which stat lines are used. Temperatures come from
 * labelled coretemp inputs in millidegrees, and a package reading is preferred for the overall
 * figure. The helpers write stat files from tick counters so expected loads can be computed with
 * the same float arithmetic.
 */
#include "qor/system/resource/Cpu.h"

#include "FakeHost.h"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace {

using qor::system::resource::Cpu;
namespace fs = std::filesystem;

// The first four tick columns of a stat line; busy ticks are user plus nice plus system, and all
// ticks add idle.
struct Counters {
    std::uint64_t user;
    std::uint64_t nice;
    std::uint64_t system;
    std::uint64_t idle;
};

// The six trailing columns are the same in every line, so only the four given counters change
// between samples.
std::string Line(std::string const& name, Counters const& c)
{
    return name + " " + std::to_string(c.user) + " " + std::to_string(c.nice) + " " + std::to_string(c.system) + " "
           + std::to_string(c.idle) + " 7 0 3 0 0 0\n";
}

// The load the monitor works out, in the same float arithmetic.
float Load(std::uint64_t busy, std::uint64_t all)
{
    // With no elapsed ticks the busy count itself is returned, which is 0 whenever nothing moved,
    // so no division by zero occurs.
    return all == 0 ? static_cast<float>(busy) : static_cast<float>(busy) / static_cast<float>(all);
}

class CpuTest : public testing_support::FakeHostTest {
protected:
    void SetUp() override
    {
        FakeHostTest::SetUp();
        // Four core directories by default; tests that need another count add or remove
        // directories.
        Cores(4);
        CopySample("aarch64/cpuinfo", Dir() / "proc/cpuinfo");
    }

    void Cores(int count)
    {
        for (int i = 0; i < count; ++i)
            fs::create_directories(Dir() / ("sys/devices/system/cpu/cpu" + std::to_string(i)));
    }

    // Appends the non-cpu lines a real stat file carries after the cpu lines, which the monitor
    // must pass over.
    void Stat(std::string const& text) { WriteFile("proc/stat", text + "intr 1 2 3\nctxt 99\n"); }

    // A coretemp monitor with the given (label, millidegrees) files.
    fs::path CoreTemp(std::vector<std::pair<std::string, std::string>> const& sensors)
    {
        // An unrelated monitor comes first, so coretemp must be found by its name file and not by
        // position.
        WriteFile("sys/class/hwmon/hwmon0/name", "acpitz\n");
        fs::path const dir = Dir() / "sys/class/hwmon/hwmon1";
        WriteFile(dir / "name", "coretemp\n");
        int index = 1;
        // Sensors are numbered from temp1 in the order given, each with a label file and an input
        // file.
        for (auto const& [label, value] : sensors) {
            std::string const base = "temp" + std::to_string(index++);
            WriteFile(dir / (base + "_label"), label + "\n");
            WriteFile(dir / (base + "_input"), value + "\n");
        }
        return dir;
    }

    // The order in which the monitor meets the directory's entries.
    static std::vector<std::string> DirectoryOrder(fs::path const& dir)
    {
        std::vector<std::string> names;
        // directory_iterator order is unspecified, so tests build their expected lists from it
        // instead of assuming numeric order.
        for (auto const& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(CpuTest, LoadsCoverTheIntervalBetweenUpdates)
{
    Stat(Line("cpu", {400, 0, 200, 3400}) + Line("cpu0", {100, 0, 50, 850}) + Line("cpu1", {100, 0, 50, 850})
         + Line("cpu2", {100, 0, 50, 850}) + Line("cpu3", {100, 0, 50, 850}));
    Cpu cpu;
    // Both samples saw the same counters.
    EXPECT_EQ(cpu.GetTotalLoads(), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(cpu.GetTotalLoad(), 0.0f);

    Stat(Line("cpu", {500, 0, 300, 3500}) + Line("cpu0", {150, 0, 100, 900}) + Line("cpu1", {100, 0, 50, 850})
         + Line("cpu2", {110, 5, 50, 885}) + Line("cpu3", {100, 0, 50, 950}));
    cpu.Update();
    // cpu0 went from 150 busy and 850 idle to 250 and 900, so 100 of 150 ticks were busy, about
    // 0.667. cpu1 did not move and gives 0. The total is 200 busy of 300.
    EXPECT_EQ(cpu.GetTotalLoads(), (std::vector<float>{Load(100, 150), 0, Load(15, 50), Load(0, 100)}));
    EXPECT_NEAR(cpu.GetTotalLoads()[0], 0.6667f, 1e-4);
    EXPECT_EQ(cpu.GetTotalLoad(), Load(200, 300));
}

TEST_F(CpuTest, WrappedCountersCountOnFromTheMaximum)
{
    std::uint64_t const nearMax = UINT64_MAX - 9;
    Stat(Line("cpu", {nearMax, 0, 0, 100}) + Line("cpu0", {nearMax, 0, 0, 100}));
    Cpu cpu;
    Stat(Line("cpu", {5, 0, 0, 106}) + Line("cpu0", {5, 0, 0, 106}));
    cpu.Update();
    // (2^64 - 1 - (2^64 - 10)) + 5 = 14 busy ticks against 6 idle ones.
    EXPECT_EQ(cpu.GetTotalLoad(), Load(14, 20));
    EXPECT_EQ(cpu.GetTotalLoads(), std::vector<float>{Load(14, 20)});
}

TEST_F(CpuTest, OnlyCoresPresentInTheNewSampleHaveLoads)
{
    Stat(Line("cpu", {0, 0, 0, 0}) + Line("cpu0", {0, 0, 0, 0}) + Line("cpu1", {0, 0, 0, 0})
         + Line("cpu3", {0, 0, 0, 0}));
    Cpu cpu;
    // cpu7 is beyond the core count and cpuX is no core number: both ignored.
    Stat(Line("cpu", {10, 0, 0, 30}) + Line("cpu1", {10, 0, 0, 10}) + Line("cpu3", {0, 0, 0, 20})
         + Line("cpu7", {99, 0, 0, 1}) + Line("cpuX", {99, 0, 0, 1}));
    cpu.Update();
    // Core 1 did 10 busy of 20 ticks and core 3 only idle ones. Cores 0 and 2 are absent from the
    // new sample and get no entry, so two loads remain; the total is 10 busy of 40.
    EXPECT_EQ(cpu.GetTotalLoads(), (std::vector<float>{Load(10, 20), 0}));
    EXPECT_EQ(cpu.GetTotalLoad(), Load(10, 40));
    EXPECT_EQ(cpu.GetProcessLoads().size(), 1u);
}

TEST_F(CpuTest, CoreCountStopsAtTheFirstGap)
{
    // Removing cpu2 leaves cpu0, cpu1 and cpu3. Counting stops at the gap, so cpu3 is not counted
    // and only two loads are reported.
    fs::remove(Dir() / "sys/devices/system/cpu/cpu2");
    Stat(Line("cpu", {0, 0, 0, 0}) + Line("cpu0", {0, 0, 0, 0}) + Line("cpu1", {0, 0, 0, 0})
         + Line("cpu3", {0, 0, 0, 0}));
    Cpu cpu;
    EXPECT_EQ(cpu.GetTotalLoads().size(), 2u);
}

TEST_F(CpuTest, SampleWithoutCoreLinesDividesNothingByZero)
{
    // With only the aggregate line there are no per-core loads, and the process figures come out
    // as a single 0 rather than the result of a division by zero.
    Stat(Line("cpu", {10, 0, 10, 80}));
    Cpu cpu;
    cpu.Update();
    EXPECT_TRUE(cpu.GetTotalLoads().empty());
    EXPECT_EQ(cpu.GetProcessLoads(), std::vector<float>{0});
    EXPECT_EQ(cpu.GetProcessLoad(), 0.0f);
}

TEST_F(CpuTest, ShortAndEmptyStatFiles)
{
    // The cpu line has too few counters and gives load 0. The bare cpu0 line still yields one
    // per-core entry of 0. The cp line is not a cpu line.
    Stat("cpu 10\ncpu0\ncp 1 2 3 4\n");
    Cpu cpu;
    EXPECT_EQ(cpu.GetTotalLoad(), 0.0f);
    EXPECT_EQ(cpu.GetTotalLoads(), std::vector<float>{0});
    // An empty stat file on update clears the per-core loads.
    WriteFile("proc/stat", "");
    cpu.Update();
    EXPECT_TRUE(cpu.GetTotalLoads().empty());
}

TEST_F(CpuTest, MissingStatFileFailsConstruction)
{
    try {
        // SetUp writes no proc/stat, so construction throws a system_error carrying the OS error
        // code.
        Cpu cpu;
        FAIL() << "no exception";
    } catch (std::system_error const& error) {
        EXPECT_EQ(error.code().category(), std::system_category());
        EXPECT_TRUE(std::string(error.what()).starts_with("Failed to open the CPU status information file"));
    }
}

TEST_F(CpuTest, CoreTemperaturesAndPackageTemperature)
{
    // Only labels of the form Core N count as core sensors, and only Package id N gives the
    // package figure; bare Core, Package and Other are ignored.
    auto const dir = CoreTemp({{"Package id 0", "45000"}, {"Core 0", "43000"}, {"Core 1", "44000"},
                               {"Core", "99000"}, {"Package", "99000"}, {"Other", "99000"}});
    Stat(Line("cpu", {0, 0, 0, 0}) + Line("cpu0", {0, 0, 0, 0}));
    Cpu cpu;
    std::vector<float> expected;
    // Core readings follow directory order, so the expected list is built in that order.
    for (auto const& name : DirectoryOrder(dir)) {
        if (name == "temp2_label")
            expected.push_back(43);
        else if (name == "temp3_label")
            expected.push_back(44);
    }
    EXPECT_EQ(cpu.GetTemperatures(), expected);
    EXPECT_EQ(cpu.GetTemperature(), 45.0f);
}

TEST_F(CpuTest, WithoutPackageTheCoresAreAveraged)
{
    // With no package sensor the overall figure is the mean of the core readings, negatives
    // included: (40 + 50 - 5) / 3.
    CoreTemp({{"Core 0", "40000"}, {"Core 1", "50000"}, {"Core 2", "-5000"}});
    Stat(Line("cpu", {0, 0, 0, 0}));
    Cpu cpu;
    EXPECT_EQ(cpu.GetTemperatures().size(), 3u);
    EXPECT_FLOAT_EQ(cpu.GetTemperature(), 85.0f / 3);
}

TEST_F(CpuTest, UnreadableTemperatureInputFailsTheUpdate)
{
    auto const dir = CoreTemp({{"Core 0", "40000"}});
    Stat(Line("cpu", {0, 0, 0, 0}));
    Cpu cpu;
    // Same number of entries, so the file list is not rebuilt.
    fs::remove(dir / "temp1_input");
    WriteFile(dir / "unrelated", "");
    try {
        cpu.Update();
        FAIL() << "no exception";
    } catch (std::system_error const& error) {
        // The message names the missing path and ends with the system error text.
        EXPECT_EQ(error.what(), "Failed to open the hardware monitor input: " + (dir / "temp1_input").string() + ": "
                                    + error.code().message());
    }
    // Adding a file changes the count: the list is rebuilt and the update works again.
    WriteFile(dir / "another", "");
    EXPECT_NO_THROW(cpu.Update());
    // The rebuilt list leaves out the sensor whose input is gone, so no temperatures are left.
    EXPECT_TRUE(cpu.GetTemperatures().empty());
}

TEST_F(CpuTest, ToJsonReportsEveryFigure)
{
    CoreTemp({{"Package id 0", "45000"}});
    Stat(Line("cpu", {0, 0, 0, 0}) + Line("cpu0", {0, 0, 0, 0}) + Line("cpu1", {0, 0, 0, 0}));
    Cpu cpu;
    // cpu0 did 1 busy of 10 ticks and cpu1 none, so the total is also 1 of 10.
    Stat(Line("cpu", {1, 0, 0, 9}) + Line("cpu0", {1, 0, 0, 9}) + Line("cpu1", {0, 0, 0, 10}));
    cpu.Update();

    auto json = cpu.ToJson();
    // The process share depends on this process's real CPU time.
    ASSERT_TRUE(json["process"].is_double());
    EXPECT_GE(json["process"].as_double(), 0.0);
    EXPECT_EQ(json["processes"].as_array().size(), 1u);
    // The process figures vary between runs, so they are overwritten before the rest is compared.
    json["processes"] = boost::json::array{};
    json["process"] = 0.0;
    // Loads are floats widened to double, hence 0.1 printed as 1.0000000149011612E-1. Keys keep
    // insertion order. The temperature list is empty because the only sensor is the package one,
    // whose 45 degrees still sets the overall figure.
    EXPECT_EQ(boost::json::serialize(json),
              R"({"devices":[{"vendor":"ARM","product":"Cortex-A72"}],"totals":[1.0000000149011612E-1,0E0],)"
              R"("total":1.0000000149011612E-1,"processes":[],"process":0E0,"temperatures":[],"temperature":4.5E1})");
}

TEST_F(CpuTest, WithoutCoreTempTemperaturesAreEmpty)
{
    // No hwmon directory exists, so the temperature list is empty and the overall figure is 0.
    Stat(Line("cpu", {0, 0, 0, 0}));
    Cpu cpu;
    auto const json = cpu.ToJson();
    EXPECT_EQ(boost::json::serialize(json.at("temperatures")), "[]");
    EXPECT_EQ(json.at("temperature").as_double(), 0.0);
}

TEST_F(CpuTest, MovedFromMonitorKeepsWorking)
{
    Stat(Line("cpu", {0, 0, 0, 0}) + Line("cpu0", {0, 0, 0, 0}));
    Cpu first;
    Cpu second(std::move(first));
    // The moved-from monitor keeps its loads and can still update.
    EXPECT_EQ(first.GetTotalLoads().size(), 1u);
    EXPECT_EQ(second.GetTotalLoads().size(), 1u);
    EXPECT_NO_THROW(first.Update());
    first = std::move(second);
    EXPECT_EQ(first.GetDevices().size(), 1u);
}

TEST_F(CpuTest, DevicesWaitForTheCpuInfoFile)
{
    // With no cpuinfo at construction the device list is empty; a later Update fills it once the
    // file exists.
    fs::remove(Dir() / "proc/cpuinfo");
    Stat(Line("cpu", {0, 0, 0, 0}));
    Cpu cpu;
    EXPECT_TRUE(cpu.GetDevices().empty());
    CopySample("aarch64/cpuinfo", Dir() / "proc/cpuinfo");
    cpu.Update();
    ASSERT_EQ(cpu.GetDevices().size(), 1u);
    EXPECT_EQ(cpu.GetDevices()[0].GetProduct(), "Cortex-A72");
}

TEST_F(CpuTest, RealSampleOfThisMachine)
{
    // Eight core directories give eight loads from the sample, all 0 before any Update; the x86
    // cpuinfo has no ARM codes, so the vendor is unknown.
    Cores(8);
    CopySample("x86-64/stat", Dir() / "proc/stat");
    CopySample("x86-64/cpuinfo", Dir() / "proc/cpuinfo");
    Cpu cpu;
    EXPECT_EQ(cpu.GetTotalLoads(), std::vector<float>(8, 0));
    EXPECT_EQ(cpu.GetDevices()[0].GetVendor(), "UnknownVendor");
}

TEST(Cpu, ThisMachine)
{
    // Runs on the real host: every load must lie from 0 to 1, and one device is reported.
    Cpu cpu;
    cpu.Update();
    EXPECT_FALSE(cpu.GetTotalLoads().empty());
    for (float load : cpu.GetTotalLoads()) {
        EXPECT_GE(load, 0.0f);
        EXPECT_LE(load, 1.0f);
    }
    EXPECT_GE(cpu.GetTotalLoad(), 0.0f);
    EXPECT_LE(cpu.GetTotalLoad(), 1.0f);
    EXPECT_GE(cpu.GetProcessLoad(), 0.0f);
    EXPECT_EQ(cpu.GetDevices().size(), 1u);
}

} // namespace
