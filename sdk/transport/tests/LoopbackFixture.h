// A recorder on loopback, an io_context run by a test-owned I/O thread and
// a recording platform log: the stack every session test stands on.
#pragma once

#include <recorder/TestRecorder.h>

#include "RecordingLog.h"

#include <halvoran/application/core/AsyncWebSocketClient.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace transport_testing {

using namespace std::chrono_literals;

// Members are built in declaration order, so the log is published and the recorder listens before
// the io thread starts running the context. The work guard keeps run() from returning while no
// session has posted anything yet.
class LoopbackTest : public ::testing::Test {
protected:
    // The body runs before any member is destroyed, so the thread is joined while the context,
    // recorder and log it uses still exist; a still-joinable std::thread would end the program
    // when destroyed.
    ~LoopbackTest() override
    {
        // Dropping the guard lets run() return once work is done, and stop() ends it at once even
        // if sessions still hold handlers.
        work.reset();
        context.stop();
        io.join();
    }

    std::shared_ptr<Halvoran::Application::Core::AsyncWebSocketClient>
    Connect(std::chrono::nanoseconds keepAlive = 5s, std::optional<std::chrono::nanoseconds> closeTimeout = {},
            std::string const& password = "secret", Halvoran::Application::Core::WebSocketType type = 0)
    {
        return Halvoran::Application::Core::AsyncWebSocketClient::Create(
            context, "127.0.0.1", recorder.PortText(), "/WSNvrLink", "admin", password, "Test", type, keepAlive,
            closeTimeout);
    }

    bool HasRecord(std::string const& text) const
    {
        auto const records = log->Records();
        return std::any_of(records.begin(), records.end(), [&](auto const& record) { return record.second == text; });
    }

    std::size_t CountRecordsStartingWith(std::string const& prefix) const
    {
        auto const records = log->Records();
        // rfind from position 0 can only match at the start, so it tests for the prefix without
        // scanning the rest.
        return static_cast<std::size_t>(std::count_if(
            records.begin(), records.end(), [&](auto const& record) { return record.second.rfind(prefix, 0) == 0; }));
    }

    std::shared_ptr<store_testing::RecordingLog> log = std::make_shared<store_testing::RecordingLog>();
    store_testing::ScopedPlatformLog scope{log};
    test_recorder::TestRecorder recorder;
    boost::asio::io_context context;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work{
        context.get_executor()};
    std::thread io{[this] { context.run(); }};
};

// Collects the closing notifications of one session. The slot shares the
// state, so a late notification never outlives what it writes to.
class ClosingWatch {
public:
    void Connect(Halvoran::Application::Core::IWebSocketSession& session)
    {
        session.OnClosing()->connect([state = state_](std::string const&, std::string const& reason) {
            {
                std::lock_guard lock(state->mutex);
                state->reasons.push_back(reason);
            }
            // Notifying after the lock is released lets the woken waiter take the mutex at once.
            state->changed.notify_all();
        });
    }
    bool Wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(state_->mutex);
        // Returns true as soon as any closing reason is recorded, false if the timeout passes
        // first. The predicate also covers a notification that came before the wait began.
        return state_->changed.wait_for(lock, timeout, [&] { return !state_->reasons.empty(); });
    }
    std::vector<std::string> Reasons()
    {
        std::lock_guard lock(state_->mutex);
        return state_->reasons;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> reasons;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace transport_testing
