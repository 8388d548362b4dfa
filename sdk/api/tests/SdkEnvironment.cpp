/*
 * Sets up the SDK once for the whole test process and gives the tests small helpers. A global test
 * environment, registered during static initialisation, makes a fresh temporary directory, makes
 * it the working directory and initialises the SDK there before any test runs. On teardown it
 * waits for the SDK's channel-finishing threads, then restores the old working directory and
 * deletes the temporary one. The helpers build media-channel records, filter the frames a test
 * recorder received, and poll a condition until a deadline.
 */
#include "SdkTesting.h"

#include "Connection.h"

#include <halvoran/sdk/Sdk.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace sdk_testing {

namespace {

class SdkEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The SDK writes its log, configuration and security folders below
        // the working directory.
        std::string pattern = (std::filesystem::temp_directory_path() / "nvrlink-sdk-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX of the buffer in place, so the buffer must be
        // writable and the name is only known afterwards; a failed ASSERT here ends SetUp early.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // Copied after mkdtemp so it holds the created name, not the pattern.
        m_directory = pattern;
        m_previous = std::filesystem::current_path();
        // Must come before InitializeSDK, whose relative "./log" and "./config" resolve against
        // the working directory.
        std::filesystem::current_path(m_directory);
        ASSERT_EQ(Halvoran::SDK::InitializeSDK("./log", "./config"), 0) << Halvoran::SDK::GetLastErrorMessage();
    }

    void TearDown() override
    {
        // Channels destroyed inside their callbacks finish on threads of
        // their own; the process must not end under them.
        EXPECT_TRUE(Halvoran::SDK::Detail::WaitForReapers(std::chrono::seconds(30)));
        // The old directory is restored before deleting, so the process is not left in a removed
        // directory.
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::filesystem::remove_all(m_directory, ignored);
    }

    std::string m_directory;
    std::filesystem::path m_previous;
};

// gtest takes ownership of the environment; the raw pointer is kept only so WorkDirectory can
// reach its fields.
SdkEnvironment* const environment =
    static_cast<SdkEnvironment*>(::testing::AddGlobalTestEnvironment(new SdkEnvironment));

} // namespace

std::string const& WorkDirectory() { return environment->m_directory; }

Halvoran::WebSocketApi::MediaChannel MakeChannel(std::string const& id, std::uint64_t start, std::uint64_t end,
                                                 bool active, std::vector<std::string> const& tracks)
{
    Halvoran::WebSocketApi::MediaChannel channel;
    channel.set_id(id);
    channel.set_recording_start_time(start);
    channel.set_recording_end_time(end);
    channel.set_is_active(active);
    for (auto const& track : tracks) {
        channel.add_tracks(track);
    }
    return channel;
}

// Copies the matching frames in the order the recorder lists them; an empty vector means none
// matched.
std::vector<test_recorder::RecordedFrame> FramesOf(test_recorder::TestRecorder const& recorder, int commandClass,
                                                   int commandId)
{
    std::vector<test_recorder::RecordedFrame> found;
    for (auto const& frame : recorder.Frames()) {
        if (frame.commandClass == commandClass && frame.commandId == commandId) {
            found.push_back(frame);
        }
    }
    return found;
}

// The predicate is tested before each deadline check, so a timeout of zero still tests it once;
// after the deadline it returns false without a final test.
bool WaitUntil(std::function<bool()> const& predicate, std::chrono::milliseconds timeout)
{
    // Polls: the conditions live in the recorder's and the SDK's threads.
    auto const deadline = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace sdk_testing
