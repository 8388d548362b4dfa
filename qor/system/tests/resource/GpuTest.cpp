/*
 * Tests the Jetson GPU monitor. It reads the devfreq load file under the device path as tenths of
 * a percent and a thermal zone file in millidegrees, truncating both to whole numbers. Unparsable
 * text throws the standard conversion exceptions, and negative or non-finite values throw range
 * errors. The JSON report turns any failed figure into null and prints the error to stderr.
 * CreateMonitor builds a monitor only for the vendor Jetson.
 */
#include "qor/system/resource/gpu/Jetson.h"

#include "FakeHost.h"

#include <boost/json/serialize.hpp>
#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

namespace {

using qor::system::hardware::gpu::DeviceInfo;
using namespace qor::system::resource;

class GpuTest : public testing_support::FakeHostTest {
protected:
    // The device path points at a devfreq entry under the fixture directory; the load file sits
    // under its device link.
    DeviceInfo Info() const { return DeviceInfo("Jetson", "gv11b", (Dir() / "sys/class/devfreq/gpu.0").string()); }
    void Load(std::string const& text) { WriteFile("sys/class/devfreq/gpu.0/device/load", text); }
    // thermal_zone1 is the zone read for the GPU temperature.
    void Temperature(std::string const& text) { WriteFile("sys/class/thermal/thermal_zone1/temp", text); }
};

TEST_F(GpuTest, UtilisationIsWholePercent)
{
    struct Case {
        char const* load;
        std::uint32_t percent;
    };
    // 537 tenths is 53.7 and truncates to 53; leading space and trailing text are accepted, as
    // stof allows.
    Case const cases[] = {{"537\n", 53}, {"1000", 100}, {"5", 0}, {"  999 trailing", 99}};
    gpu::Jetson const jetson(Info());
    for (auto const& c : cases) {
        SCOPED_TRACE(c.load);
        Load(c.load);
        EXPECT_EQ(jetson.GetUtilisation(), c.percent);
    }
}

TEST_F(GpuTest, UnreadableOrNegativeLoads)
{
    gpu::Jetson const jetson(Info());
    try {
        // No load file exists yet, so reading fails with the invalid_argument that stof throws.
        jetson.GetUtilisation();
        FAIL() << "no exception";
    } catch (std::invalid_argument const& error) {
        EXPECT_STREQ(error.what(), "stof");
    }
    // Negative, infinite and NaN loads are rejected as range errors, while a value beyond float
    // range fails inside stof with out_of_range.
    for (char const* load : {"-5", "inf", "nan"}) {
        SCOPED_TRACE(load);
        Load(load);
        EXPECT_THROW(jetson.GetUtilisation(), std::range_error);
    }
    Load("1e99");
    EXPECT_THROW(jetson.GetUtilisation(), std::out_of_range);
}

TEST_F(GpuTest, TemperatureIsWholeDegrees)
{
    struct Case {
        char const* millidegrees;
        std::uint32_t degrees;
    };
    // 45500 truncates to 45 and -500 to 0; readings under a whole degree give 0.
    Case const cases[] = {{"45500\n", 45}, {"-256000", 0}, {"999", 0}, {"-500", 0}, {"100000", 100}};
    gpu::Jetson const jetson(Info());
    for (auto const& c : cases) {
        SCOPED_TRACE(c.millidegrees);
        Temperature(c.millidegrees);
        EXPECT_EQ(jetson.GetTemperature(), c.degrees);
    }
}

TEST_F(GpuTest, TemperatureFailures)
{
    gpu::Jetson const jetson(Info());
    EXPECT_THROW(jetson.GetTemperature(), std::invalid_argument);
    // The value is beyond the range of the integer conversion, hence out_of_range.
    Temperature("99999999999");
    EXPECT_THROW(jetson.GetTemperature(), std::out_of_range);
    // Below zero is unknown rather than a wrapped 4294967295.
    Temperature("-1500");
    EXPECT_THROW(jetson.GetTemperature(), std::range_error);
    // TryGetTemperature turns the failure into none instead of throwing.
    EXPECT_EQ(jetson.TryGetTemperature(), boost::none);
}

TEST_F(GpuTest, ToJsonReportsEveryFigure)
{
    Load("537");
    Temperature("45500");
    auto const monitor = gpu::CreateMonitor(Info());
    // The memory figures are all zero for this monitor, and the nested device object keeps its
    // alphabetical key order.
    EXPECT_EQ(boost::json::serialize(monitor->ToJson()),
              R"({"device":{"address_id":0,"bus_id":0,"product":"gv11b","vendor":"Jetson"},"name":"gv11b",)"
              R"("utilisation":53,"temperature":45,"memory":{"total":0,"used":0,"available":0}})");
}

TEST_F(GpuTest, UnreadableFiguresAreNullAndReported)
{
    Temperature("-1500");
    auto const monitor = gpu::CreateMonitor(Info());
    testing::internal::CaptureStderr();
    auto const json = monitor->ToJson();
    std::string const errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(boost::json::serialize(json),
              R"({"device":{"address_id":0,"bus_id":0,"product":"gv11b","vendor":"Jetson"},"name":"gv11b",)"
              R"("utilisation":null,"temperature":null,"memory":{"total":0,"used":0,"available":0}})");
    // Each failed figure logs its own line, load first, with the exception message after Error:.
    EXPECT_EQ(errors, "Error: stof\nError: The GPU temperature reading is below zero\n");
}

TEST_F(GpuTest, OnlyJetsonHasAMonitor)
{
    // Vendor matching is exact and case-sensitive: lowercase, empty and other vendors all throw
    // GpuNotSupported.
    for (char const* vendor : {"jetson", "", "NVIDIA"}) {
        SCOPED_TRACE(vendor);
        try {
            gpu::CreateMonitor(DeviceInfo(vendor, "x", "/nowhere"));
            FAIL() << "no exception";
        } catch (gpu::GpuNotSupported const& error) {
            EXPECT_EQ(error.what(), std::string("No monitor implementation for ") + vendor + " GPU's");
        }
    }
}

TEST_F(GpuTest, MoveAndSwapExchangeImplementationsOnly)
{
    Load("100");
    gpu::Jetson first(Info());
    gpu::Jetson second(DeviceInfo("Jetson", "gpu", "/nowhere"));
    // Swapping exchanges the model names and the files read, but each object keeps its own device
    // info.
    swap(first, second);
    EXPECT_EQ(first.GetDeviceInfo().GetProduct(), "gv11b");
    EXPECT_EQ(first.GetModelName(), "gpu");
    EXPECT_EQ(second.GetModelName(), "gv11b");
    EXPECT_EQ(second.GetUtilisation(), 10u);

    // Move construction takes both parts of second, which after the swap hold the gpu device info
    // and the gv11b model.
    gpu::Jetson moved(std::move(second));
    EXPECT_EQ(moved.GetDeviceInfo().GetProduct(), "gpu");
    EXPECT_EQ(moved.GetModelName(), "gv11b");
    second = std::move(moved);
    EXPECT_EQ(second.GetModelName(), "gv11b");
}

} // namespace
