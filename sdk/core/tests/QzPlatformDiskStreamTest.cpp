/*
 * Checks QzPlatformDiskStream, a stream over a block device with an optional alignment. A regular
 * file is refused. On a loop device, alignments 0, 512 and 4096 open, while 1000 is rejected with
 * a log line naming the device's 512-byte sector size. The rest covers length, seeks clamped at
 * the end, a one-sector write and read-back, the refused SetLength, and Length after Close.
 */
#include "halvoran/application/core/QzPlatformDiskStream.h"

#include "LoopDevice.h"
#include "RecordingLog.h"
#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace Halvoran::Application::Core {
namespace {

using IO::AccessMode;
using IO::SeekOrigin;
using store_testing::RecordingLog;
using store_testing::ScopedPlatformLog;

class QzPlatformDiskStreamTest : public testing_support::TempDirTest {
protected:
    std::shared_ptr<RecordingLog> log_ = std::make_shared<RecordingLog>();
    ScopedPlatformLog published_{log_};
};

TEST_F(QzPlatformDiskStreamTest, RegularFileIsNoDevice)
{
    WriteFile("image", std::string(4096, '\0'));
    try {
        QzPlatformDiskStream stream((Dir() / "image").string(), AccessMode::ReadWrite, 0);
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Device does not exist");
    }
}

TEST_F(QzPlatformDiskStreamTest, LoopDeviceStream)
{
    disk_testing::LoopDevice device(Dir() / "disk.img", 1 << 20);
    if (!device.Attached())
        GTEST_SKIP() << "cannot attach a loop device here: " << device.Error();

    struct Case {
        int alignment;
        bool opens;
    } const cases[] = {{0, true}, {512, true}, {4096, true}, {1000, false}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.alignment);
        if (c.opens) {
            EXPECT_NO_THROW(QzPlatformDiskStream(device.Path(), AccessMode::Read, c.alignment));
            continue;
        }
        try {
            QzPlatformDiskStream stream(device.Path(), AccessMode::Read, c.alignment);
            ADD_FAILURE() << "no exception";
        } catch (std::invalid_argument const& e) {
            EXPECT_STREQ(e.what(), "Unaligned buffer size specified");
        }
        // Each refusal must leave this line as the latest log record.
        EXPECT_EQ(log_->Records().back().second,
                  "QzPlatformDiskStream::Initialise: Invalid alignment " + device.Path() + " ALIGN: 1000, 512");
    }

    QzPlatformDiskStream stream(device.Path(), AccessMode::ReadWrite, 0);
    EXPECT_EQ(stream.Length(), 1 << 20);
    // Seeking 10 bytes past the end returns 1048576, the device length, not 1048586.
    EXPECT_EQ(stream.Seek(10, SeekOrigin::End), 1 << 20);
    // 512 bytes back from the end is 1048576 - 512 = 1048064.
    EXPECT_EQ(stream.Seek(-512, SeekOrigin::End), (1 << 20) - 512);

    std::uint8_t block[512];
    for (int i = 0; i < 512; ++i)
        block[i] = static_cast<std::uint8_t>(i);
    stream.SetPosition(4096);
    // The offset and the length are both whole 512-byte sectors.
    EXPECT_EQ(stream.Write(block, 0, 512), 512);
    // The block is flushed before being read back from the same position.
    stream.Flush();
    std::uint8_t back[512] = {};
    stream.SetPosition(4096);
    EXPECT_EQ(stream.Read(back, 0, 512), 512);
    EXPECT_EQ(std::string(back, back + 512), std::string(block, block + 512));

    try {
        stream.SetLength(10);
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Unsupported operation on a device");
    }
    // Only the prefix is compared, because the handle value differs from run to run.
    EXPECT_EQ(log_->Records().back().second.rfind(
                  "QzPlatformDiskStream::SetLength: Operation not allowed for " + device.Path() + " with handle ", 0),
              0u);

    stream.Close();
    // A device's size is known without the descriptor.
    EXPECT_EQ(stream.Length(), 1 << 20);
}

} // namespace
} // namespace Halvoran::Application::Core
