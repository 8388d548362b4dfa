// Runs each example program against a test recorder in this process, as
// scripts/try.sh does with the stand-alone one, and checks how it leaves the
// recorder.
#include <recorder/TestRecorder.h>

#include "testing/Subprocess.h"
#include "testing/TempDirTest.h"

#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

class ExamplesTest : public testing_support::TempDirTest {
protected:
    ExamplesTest()
    {
        Halvoran::WebSocketApi::MediaChannel channel;
        channel.set_id("dev1/inputs/cam");
        channel.set_is_active(true);
        channel.add_tracks("device-manager/dev1/h264/0");
        recorder.SetChannels({channel});
    }

    test_recorder::TestRecorder recorder;
};

// A program that ends with its playback running leaves the recorder pushing
// into a closing connection, and into the next program's channel before
// that one plays; neither has a handler for the packets.
TEST_F(ExamplesTest, EachProgramPausesItsPlaybackBeforeItEnds)
{
    std::atomic<bool> done{false};
    std::thread pusher([&] {
        while (!done) {
            recorder.PushPlaybackPackets(1, std::string("\0\0\0\1frame", 9));
            std::this_thread::sleep_for(40ms);
        }
    });
    for (auto const* program : {EXAMPLE_PLAY_PATH, EXAMPLE_PLAY_C_PATH}) {
        SCOPED_TRACE(program);
        auto const result = testing_support::RunProcess(
            program, {"127.0.0.1", recorder.PortText(), "admin", "secret", "dev1", "cam", "1"}, {});
        EXPECT_EQ(result.exit_code, 0) << result.err;
        auto const state = recorder.PlaybackState();
        EXPECT_NE(state.syncSource, 0u);
        EXPECT_TRUE(state.paused);
        for (auto const* level : {"[warning]", "[error]"}) {
            EXPECT_EQ(result.out.find(level), std::string::npos) << result.out;
            EXPECT_EQ(result.err.find(level), std::string::npos) << result.err;
        }
    }
    done = true;
    pusher.join();
}

} // namespace
