/*
 * Keeps a cached local-time text that a timer refreshes each second on the clock's own io_context
 * thread; readers copy or append it under a mutex. The constructor fills the text and arms the
 * timer before the thread runs. The destructor drops the work guard, posts a cancel to that thread
 * and joins it once run returns.
 */
#include "qor/logging/LowResolutionClock.h"

#include <qor/chrono/Iso8601.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/system_timer.hpp>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace qor::logging {

class LowResolutionClock::Impl {
public:
    Impl() : work_(boost::asio::make_work_guard(context_)), timer_(context_)
    {
        // Filled before the thread starts, so the first reader never sees an empty text.
        UpdateTime();
        DoWait();
        thread_ = std::thread([this] { context_.run(); });
    }

    ~Impl()
    {
        // Without the work guard, run returns once the posted cancel and the aborted wait have
        // run, so the join below can finish.
        work_.reset();
        Cancel();
        thread_.join();
    }

    void AppendTime(std::string* line) const
    {
        std::lock_guard lock(mutex_);
        line->append(time_);
    }

    std::string GetTime() const
    {
        std::lock_guard lock(mutex_);
        return time_;
    }

private:
    void UpdateTime()
    {
        // Formatted outside the lock, so readers wait only for the swap.
        std::string text = qor::chrono::ToIso8601(std::chrono::system_clock::now(), qor::chrono::Iso8601Format::Extended,
                                                  qor::chrono::TimeZone::Local);
        std::lock_guard lock(mutex_);
        time_.swap(text);
    }

    void DoWait()
    {
        // Measured from when the handler runs, so each tick drifts later by the time the update
        // takes.
        timer_.expires_after(std::chrono::seconds(1));
        timer_.async_wait([this](boost::system::error_code const& error) {
            if (error || cancelled_)
                return;
            UpdateTime();
            DoWait();
        });
    }

    // The flag and the cancellation both run on the clock's thread, so a tick
    // that is already due sees the flag.
    void Cancel()
    {
        boost::asio::post(context_, [this] {
            cancelled_ = true;
            timer_.cancel();
        });
    }

    mutable std::mutex mutex_;
    std::string time_;
    // Declared before work_ and timer_, which are built from it, so it is also destroyed after
    // them.
    boost::asio::io_context context_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    boost::asio::system_timer timer_;
    bool cancelled_ = false;
    std::thread thread_;
};

LowResolutionClock::LowResolutionClock() : impl_(std::make_unique<Impl>()) {}

LowResolutionClock::~LowResolutionClock() = default;

std::string LowResolutionClock::GetTime() const
{
    return impl_->GetTime();
}

void LowResolutionClock::AppendTime(std::string* line) const
{
    impl_->AppendTime(line);
}

} // namespace qor::logging
