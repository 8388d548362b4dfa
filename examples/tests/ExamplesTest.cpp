// Runs each example program against a test recorder in this process, as
// scripts/try.sh does with the stand-alone one, and checks how it leaves the
// recorder.
#include <recorder/TestRecorder.h>

#include "testing/Subprocess.h"
#include "testing/TempDirTest.h"

#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// The channel "cam" that the programs play.
void ListCamera(test_recorder::TestRecorder& recorder)
{
    Halvoran::WebSocketApi::MediaChannel channel;
    channel.set_id("dev1/inputs/cam");
    channel.set_is_active(true);
    channel.add_tracks("device-manager/dev1/h264/0");
    recorder.SetChannels({channel});
}

class ExamplesTest : public testing_support::TempDirTest {
protected:
    ExamplesTest() { ListCamera(recorder); }

    test_recorder::TestRecorder recorder;
};

int PacketLines(std::string const& text)
{
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        count += line.rfind("packet ", 0) == 0 ? 1 : 0;
    }
    return count;
}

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

// With its output in a file, a program that a signal ends (Ctrl-C, kill)
// keeps the packet lines it printed: none waits in a buffer. Five lines
// are far less than a buffer holds.
TEST_F(ExamplesTest, ProgramsEndedBySignalsKeepTheirPacketLines)
{
    constexpr int Packets = 5;
    for (int const signal : {SIGINT, SIGTERM}) {
        for (auto const* program : {EXAMPLE_PLAY_PATH, EXAMPLE_PLAY_C_PATH}) {
            SCOPED_TRACE(std::string(program) + " " + ::strsignal(signal));
            test_recorder::TestRecorder own;
            ListCamera(own);
            std::vector<std::string> arguments{program, "127.0.0.1", own.PortText(), "admin", "secret",
                                               "dev1",  "cam",       "60"};
            std::vector<char*> argv;
            for (auto& argument : arguments) {
                argv.push_back(argument.data());
            }
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            pid_t pid = -1;
            int const spawned = ::posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            ASSERT_EQ(spawned, 0);

            // Once the program plays, the packets; then until their lines are
            // in the file, at most 5 s each.
            auto deadline = std::chrono::steady_clock::now() + 5s;
            while (own.PlaybackState().syncSource == 0 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(10ms);
            }
            own.PushPlaybackPackets(Packets, std::string("\0\0\0\1frame", 9));
            deadline = std::chrono::steady_clock::now() + 5s;
            while (PacketLines(ReadFile("out")) < Packets && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(10ms);
            }
            ::kill(pid, signal);
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(PacketLines(ReadFile("out")), Packets);
        }
    }
}

} // namespace
