// Runs an io_context on threads of its own (one unless told) for the length
// of a test, so the test can act as a blocking client meanwhile.
#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace qor::protocol::testing {

class ContextThread {
public:
    explicit ContextThread(unsigned threads = 1) : work_(boost::asio::make_work_guard(context_)), running_(threads)
    {
        while (threads_.size() < threads)
            threads_.emplace_back([this] {
                context_.run();
                --running_;
            });
    }
    ~ContextThread()
    {
        work_.reset();
        context_.stop();
        for (auto& thread : threads_)
            thread.join();
    }
    boost::asio::io_context& Context() { return context_; }

    // Lets run() return once the context has no work left, and tells whether
    // every thread has left it within `wait` (the context is not stopped).
    bool Released(std::chrono::milliseconds wait)
    {
        work_.reset();
        auto const end = std::chrono::steady_clock::now() + wait;
        while (running_ > 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return running_ == 0;
    }

    // Runs `task` on a thread of the context and waits for it.
    template <typename Task>
    auto Call(Task task)
    {
        std::packaged_task<decltype(task())()> packaged(std::move(task));
        auto result = packaged.get_future();
        boost::asio::post(context_, [&packaged] { packaged(); });
        return result.get();
    }

private:
    boost::asio::io_context context_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    std::atomic<unsigned> running_;
    std::vector<std::thread> threads_;
};

} // namespace qor::protocol::testing
