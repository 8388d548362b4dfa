/*
 * Checks that QzPlatformDiskInfo reads block-device geometry from a path and reports failures by
 * exception and log record. The fixture publishes a RecordingLog as the platform log for each test
 * so the exact log lines can be checked. ErrorOf builds the object and returns the exception text.
 * The cases cover a default object, a missing path, a regular file, a character device and a real
 * loop device, and the loop case is skipped where one cannot be attached.
 */
#include "halvoran/application/core/QzPlatformDiskInfo.h"

#include "LoopDevice.h"
#include "RecordingLog.h"
#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace Halvoran::Application::Core {
namespace {

using store_testing::RecordingLog;
using store_testing::ScopedPlatformLog;

class QzPlatformDiskInfoTest : public testing_support::TempDirTest {
protected:
    std::shared_ptr<RecordingLog> log_ = std::make_shared<RecordingLog>();
    // Declared after log_ so that member order creates the log before it is published.
    ScopedPlatformLog published_{log_};

    // Only runtime_error is caught. A successful construction returns the marker text "no
    // exception".
    std::string ErrorOf(std::string const& path)
    {
        try {
            QzPlatformDiskInfo info(path);
        } catch (std::runtime_error const& e) {
            return e.what();
        }
        return "no exception";
    }
};

TEST_F(QzPlatformDiskInfoTest, DefaultObjectHoldsNothing)
{
    QzPlatformDiskInfo info;
    EXPECT_EQ(info.DevicePath(), "");
    EXPECT_EQ(info.DiskSizeBytes(), 0u);
    EXPECT_EQ(info.SectorSize(), 0);
    EXPECT_EQ(info.SectorCount(), 0);
}

TEST_F(QzPlatformDiskInfoTest, MissingPathIsNoDevice)
{
    std::string const path = (Dir() / "missing").string();
    EXPECT_EQ(ErrorOf(path), "Device does not exist");
    auto const records = log_->Records();
    // A missing path logs two records: the stat failure with the system error text, then the
    // invalid-device line.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].first, QZLS_ERROR);
    EXPECT_EQ(records[0].second,
              "QzPlatformDiskInfo::IsValid: Failed to stat device file " + path + " error No such file or directory");
    EXPECT_EQ(records[1].second, "QzPlatformDiskInfo::Initialise: Invalid device file " + path);
}

TEST_F(QzPlatformDiskInfoTest, RegularFileIsNoDevice)
{
    WriteFile("plain", "0123456789");
    std::string const path = (Dir() / "plain").string();
    EXPECT_EQ(ErrorOf(path), "Device does not exist");
    auto const records = log_->Records();
    // A regular file stats fine, so only the invalid-device record appears.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].second, "QzPlatformDiskInfo::Initialise: Invalid device file " + path);
}

TEST_F(QzPlatformDiskInfoTest, CharacterDeviceFailsTheSectorQuery)
{
    // /dev/null passes the device check, but the sector-size query fails and its request name
    // becomes the message.
    EXPECT_EQ(ErrorOf("/dev/null"), "BLKSSZGET");
    auto const records = log_->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, QZLS_ERROR);
    // rfind from position 0 is a prefix test, since the tail carries system error text.
    EXPECT_EQ(records[0].second.rfind("QzPlatformDiskInfo::Initialise: Failed to query device file /dev/null error ", 0),
              0u)
        << records[0].second;
}

TEST_F(QzPlatformDiskInfoTest, InitialiseKeepsTheNewPathWhenTheReadFails)
{
    QzPlatformDiskInfo info;
    // The new path is stored even though reading the geometry throws.
    EXPECT_THROW(info.Initialise("/dev/null"), std::runtime_error);
    EXPECT_EQ(info.DevicePath(), "/dev/null");
    int refreshed = 0;
    info.Refreshed.connect([&] { ++refreshed; });
    // Refresh reads the device again, throws, and never raises Refreshed.
    EXPECT_THROW(info.Refresh(), std::runtime_error);
    EXPECT_EQ(refreshed, 0);
}

TEST_F(QzPlatformDiskInfoTest, LoopDeviceReportsItsGeometry)
{
    // The backing image is 1 MiB, 1048576 bytes.
    disk_testing::LoopDevice device(Dir() / "disk.img", 1 << 20);
    if (!device.Attached())
        GTEST_SKIP() << "cannot attach a loop device here: " << device.Error();

    QzPlatformDiskInfo info(device.Path());
    EXPECT_EQ(info.DevicePath(), device.Path());
    EXPECT_EQ(info.SectorSize(), 512);
    EXPECT_EQ(info.DiskSizeBytes(), 1u << 20);
    // 1048576 bytes divided by 512-byte sectors gives 2048, the SC value in the log line.
    EXPECT_EQ(info.SectorCount(), (1 << 20) / 512);
    auto const records = log_->Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().first, QZLS_DEBUG);
    EXPECT_EQ(records.back().second, "QzPlatformDiskInfo::Initialise: Successfully got device info for " +
                                         device.Path() + " SC: 2048 BYTESIZE: 1048576 SS: 512");

    int refreshed = 0;
    info.Refreshed.connect([&] { ++refreshed; });
    info.Refresh();
    EXPECT_EQ(refreshed, 1);
}

} // namespace
} // namespace Halvoran::Application::Core
