// The exported C++ interface through libnvrlink.so only: the example
// program, which links nothing else of the system, against a scripted test
// recorder in this process.
#include <recorder/TestRecorder.h>

#include "testing/Subprocess.h"
#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

class SharedLibraryTest : public testing_support::TempDirTest {
protected:
    test_recorder::TestRecorder recorder;
};

TEST_F(SharedLibraryTest, ExampleListsPlaysAndSeesTheConnectionEnd)
{
    Halvoran::WebSocketApi::MediaChannel channel;
    channel.set_id("dev1/x/cam");
    channel.set_recording_start_time(1000);
    channel.set_recording_end_time(5000);
    channel.set_is_active(true);
    channel.add_tracks("device-manager/d/h264/0");
    recorder.SetChannels({channel});
    std::thread pusher([&] {
        for (int i = 0; i < 500 && recorder.PlaybackState().syncSource == 0; ++i) {
            recorder.WaitForFrames(recorder.Frames().size() + 1, 10ms);
        }
        recorder.PushPlaybackPackets(2, "abcd");
        // Ends the program's wait through its error callback.
        recorder.CloseSessions();
    });
    auto const result =
        testing_support::RunProcess(EXAMPLE_PATH, {"127.0.0.1", recorder.PortText(), "admin", "secret", "dev1"}, {});
    pusher.join();
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find("channel cam type=2 recorded 1..5 active\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("packet time=0 ms length=4 flags=0 size=0x0\n"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("connection ended: Not connected to BASALT NVR"), std::string::npos) << result.err;
}

} // namespace
