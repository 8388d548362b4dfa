// What the SDK tests share: the process's SDK start-up in a temporary
// working directory (the platform is process-wide) and a recorder on
// loopback per test.
#pragma once

#include <recorder/TestRecorder.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace sdk_testing {

using namespace std::chrono_literals;

// The temporary working directory of this test process.
std::string const& WorkDirectory();

class RecorderTest : public ::testing::Test {
protected:
    unsigned short Port() const { return recorder.Port(); }

    test_recorder::TestRecorder recorder;
};

Halvoran::WebSocketApi::MediaChannel MakeChannel(std::string const& id, std::uint64_t start, std::uint64_t end,
                                                 bool active, std::vector<std::string> const& tracks = {});

// Frames the recorder received of one class and command.
std::vector<test_recorder::RecordedFrame> FramesOf(test_recorder::TestRecorder const& recorder, int commandClass,
                                                   int commandId);

// Waits until the predicate holds or the time passes; true when it held.
bool WaitUntil(std::function<bool()> const& predicate, std::chrono::milliseconds timeout = 5s);

} // namespace sdk_testing
