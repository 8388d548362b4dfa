// Runs the C program over libnvrlink_c against a test recorder in this
// process, one program run per scenario, and checks what both sides saw.
#include <recorder/TestRecorder.h>

#include "testing/Subprocess.h"
#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;

std::vector<std::string> Lines(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool HasLine(std::vector<std::string> const& lines, std::string const& line)
{
    for (auto const& candidate : lines) {
        if (candidate == line) {
            return true;
        }
    }
    return false;
}

std::size_t CountOf(test_recorder::TestRecorder const& recorder, int commandId)
{
    std::size_t count = 0;
    for (auto const& frame : recorder.Frames()) {
        count += frame.commandClass == 4 && frame.commandId == commandId ? 1 : 0;
    }
    return count;
}

class CInterfaceTest : public testing_support::TempDirTest {
protected:
    testing_support::ProcessResult Run(std::string const& scenario)
    {
        return testing_support::RunProcess(C_SCENARIO_PATH, {scenario, recorder.PortText()}, {});
    }

    test_recorder::TestRecorder recorder;
};

TEST_F(CInterfaceTest, CodesBeforeCreationAndErrorTexts)
{
    auto const result = Run("before");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    auto const lines = Lines(result.out);
    std::string const expected[] = {
        "text []",
        "defaults 0 18446744073709 0",
        "init 0 ",
        "channel 2 ",
        "onplayback 2 ",
        "onerror 2 ",
        "play 2 ",
        "pause 2 ",
        "seek 2 ",
        "direction 2 ",
        "speed 2 ",
        "nulloptions 1 Error in H264PlaybackChannel::AsyncPlay(const PlaybackOptions&,PlaybackFunc,void*): "
        "options pointer is null",
    };
    ASSERT_GE(lines.size(), std::size(expected) + 2) << result.out;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(lines[i], expected[i]);
    }
    // After the refused login the SDK's text is the thread's text again.
    EXPECT_EQ(lines[std::size(expected)].rfind("wrongpassword 4 Error Initializing BasaltNVR: ", 0), 0u)
        << lines[std::size(expected)];
    EXPECT_EQ(lines[std::size(expected) + 1].rfind("text [Error Initializing BasaltNVR: ", 0), 0u);
}

// A FIFO where the log settings or the key belong would wait for a writer
// that never comes: start-up takes it for a file it cannot read, and keeps it.
TEST_F(CInterfaceTest, AFifoInPlaceOfTheLogSettingsOrTheKeyHoldsUpNoStart)
{
    namespace fs = std::filesystem;
    for (char const* path : {"log/LogSettings.json", "Config/Security/Encryption/Inputs/ec_key"}) {
        SCOPED_TRACE(path);
        for (char const* folder : {"log", "config", "Config"}) {
            fs::remove_all(folder);
        }
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_EQ(::mkfifo(path, 0600), 0);
        auto const result = testing_support::RunProcess(C_SCENARIO_PATH, {"init", "0"}, {}, 20s);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(result.out, "init 0 \n");
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path)));
    }
}

TEST_F(CInterfaceTest, PlaysAndDisposesTheChannelAtExit)
{
    // Pushes packets once the play command has arrived.
    std::thread pusher([&] {
        // The recorder records the play command before it acts on it.
        for (int i = 0; i < 500 && recorder.PlaybackState().syncSource == 0; ++i) {
            recorder.WaitForFrames(recorder.Frames().size() + 1, 10ms);
        }
        recorder.PushPlaybackPackets(3, "abc");
    });
    auto const result = Run("play");
    pusher.join();
    ASSERT_EQ(result.exit_code, 0) << result.err;
    auto const lines = Lines(result.out);
    for (auto const* line : {"init 0 ", "create 0 ", "channel 0 ", "onplayback 0 ", "onerror 0 ", "play 0 ",
                             "packet 1000 3 abc 1", "packet 1040 3 abc 1", "packet 1080 3 abc 1", "waited 1",
                             "pause 0 ", "seek 0 ", "direction 0 ", "speed 0 "}) {
        EXPECT_TRUE(HasLine(lines, line)) << line << "\n" << result.out;
    }
    auto const state = recorder.PlaybackState();
    EXPECT_EQ(state.positionNs, 2000000000u);
    EXPECT_EQ(state.speed, 4u);
    // The channel was torn down at exit with its dispose request, and both
    // sessions closed.
    EXPECT_EQ(CountOf(recorder, 5), 1u);
    EXPECT_TRUE(recorder.WaitForOpenSessions(0, 5s));
}

TEST_F(CInterfaceTest, ExitWhilePacketsArriveIsClean)
{
    // The SDK's process-wide services must outlive the two objects'
    // teardown at exit; a wrong order crashed some of these runs.
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE(run);
        test_recorder::TestRecorder flooding;
        std::thread pusher([&] {
            for (int i = 0; i < 500 && flooding.PlaybackState().syncSource == 0; ++i) {
                flooding.WaitForFrames(flooding.Frames().size() + 1, 10ms);
            }
            flooding.PushPlaybackPackets(20, "abc");
        });
        auto const result = testing_support::RunProcess(C_SCENARIO_PATH, {"play", flooding.PortText()}, {});
        pusher.join();
        ASSERT_EQ(result.exit_code, 0) << "signal " << result.term_signal << "\n" << result.err;
    }
}

TEST_F(CInterfaceTest, LostRecorderReportsOnceThenThree)
{
    std::thread breaker([&] {
        for (int i = 0; i < 500 && CountOf(recorder, 7) == 0; ++i) {
            recorder.WaitForFrames(recorder.Frames().size() + 1, 10ms);
        }
        recorder.ResetSessions();
    });
    auto const result = Run("lost");
    breaker.join();
    ASSERT_EQ(result.exit_code, 0) << result.err;
    auto const lines = Lines(result.out);
    EXPECT_TRUE(HasLine(lines, "error Not connected to BASALT NVR 1")) << result.out;
    EXPECT_TRUE(HasLine(lines, "pause 3 Error in H264PlaybackChannel::Pause(bool): Not connected to BASALT NVR"));
    EXPECT_TRUE(
        HasLine(lines, "speed 3 Error in H264PlaybackChannel::ChangeSpeed(SpeedValue): Not connected to BASALT NVR"));
    EXPECT_EQ(CountOf(recorder, 5), 0u);
}

// What a sanitized build adds to a library: the sanitizer's own symbols (such
// as __odr_asan.<variable>) and its runtime libraries, which may also take
// the place of the C library and the loader among the needed ones, while the
// instrumented code may call into the C++ runtime (ThreadSanitizer's).
bool IsSanitizerArtifact(std::string const& line)
{
    if (!NVRLINK_SANITIZED) {
        return false;
    }
    for (char const* prefix : {"__odr_asan", "__asan", "__ubsan", "__tsan", "__lsan", "__sanitizer", "libasan.so",
                               "libubsan.so", "libtsan.so", "libc.so.6", "ld-linux-x86-64.so.2", "libstdc++.so.6",
                               "libgcc_s.so.1"}) {
        if (line.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

std::string WithoutSanitizerArtifacts(std::string const& text)
{
    std::string kept;
    for (auto const& line : Lines(text)) {
        if (!IsSanitizerArtifact(line)) {
            kept += line + '\n';
        }
    }
    return kept;
}

TEST(CInterfaceLibrary, ExportsOnlyItsFunctionsAndNeedsOnlyTheSdkAndC)
{
    auto const symbols = testing_support::RunProcess(
        "/bin/sh", {"-c", std::string("nm -D --defined-only ") + NVRLINK_C_PATH + " | awk '{print $3}' | sort"},
        {"PATH=/usr/bin:/bin"});
    ASSERT_EQ(symbols.exit_code, 0) << symbols.err;
    EXPECT_EQ(WithoutSanitizerArtifacts(symbols.out), "BasaltNVR_CreateH264PlaybackChannel\n"
                                                      "Halvoran_SDK_BasaltNVR_Create\n"
                                                      "Halvoran_SDK_DefaultPlaybackOptions\n"
                                                      "Halvoran_SDK_GetLastErrorMessage\n"
                                                      "Halvoran_SDK_InitializeSDK\n"
                                                      "PlaybackChannel_AsyncPlay\n"
                                                      "PlaybackChannel_ChangeDirection\n"
                                                      "PlaybackChannel_ChangeSpeed\n"
                                                      "PlaybackChannel_OnError\n"
                                                      "PlaybackChannel_OnPlayback\n"
                                                      "PlaybackChannel_Pause\n"
                                                      "PlaybackChannel_Seek\n"
                                                      "nvr\n"
                                                      "playbackChannel\n");
    auto const needed = testing_support::RunProcess(
        "/bin/sh", {"-c", std::string("readelf -d ") + NVRLINK_C_PATH + " | grep NEEDED | sed 's/.*\\[//;s/\\]//'"},
        {"PATH=/usr/bin:/bin"});
    ASSERT_EQ(needed.exit_code, 0) << needed.err;
    EXPECT_EQ(WithoutSanitizerArtifacts(needed.out),
              NVRLINK_SANITIZED ? "libnvrlink.so.1\n" : "libnvrlink.so.1\nlibc.so.6\nld-linux-x86-64.so.2\n");
}

} // namespace
