/*
 * Implements a manual-reset event: Set stays signalled until Reset and wakes all waiters, and
 * Close makes waits return -1 unless the event is set. The int64 arguments are ignored. Wait
 * returns 1 or -1; TimeWait also returns 0 when its deadline passes.
 */
#include "halvoran/application/core/QzManualEventGroup.h"

#include <boost/chrono/system_clocks.hpp>
#include <boost/thread/lock_types.hpp>
#include <boost/thread/thread_only.hpp>

namespace Halvoran::Application::Core {

QzManualEventGroup::~QzManualEventGroup()
{
    Close();
}

void QzManualEventGroup::Set(std::int64_t)
{
    boost::unique_lock<boost::recursive_mutex> lock(mutex_);
    set_ = true;
    condition_.notify_all();
}

void QzManualEventGroup::Reset(std::int64_t)
{
    boost::unique_lock<boost::recursive_mutex> lock(mutex_);
    set_ = false;
}

void QzManualEventGroup::Close()
{
    boost::unique_lock<boost::recursive_mutex> lock(mutex_);
    closed_ = true;
    condition_.notify_all();
}

std::int64_t QzManualEventGroup::Wait(std::int64_t)
{
    boost::unique_lock<boost::recursive_mutex> lock(mutex_);
    for (;;) {
        // Set is checked before closed, so an event that is both set and closed still returns 1.
        if (set_)
            return 1;
        if (closed_)
            return -1;
        condition_.wait(lock);
        // Each wake-up is a Boost interruption point, so interrupting the waiting thread throws
        // out of the wait.
        boost::this_thread::interruption_point();
    }
}

std::int64_t QzManualEventGroup::TimeWait(std::int64_t, std::int32_t milliseconds)
{
    boost::unique_lock<boost::recursive_mutex> lock(mutex_);
    if (set_)
        return 1;
    if (closed_)
        return -1;
    // One deadline for the whole wait: a wake-up that finds the event
    // neither set nor closed does not lengthen it.
    auto const deadline = boost::chrono::steady_clock::now() +
                          boost::chrono::nanoseconds(static_cast<std::int64_t>(milliseconds) * 1000000);
    for (;;) {
        auto const status = condition_.wait_until(lock, deadline);
        boost::this_thread::interruption_point();
        if (status == boost::cv_status::timeout)
            return 0;
        if (set_)
            return 1;
        if (closed_)
            return -1;
    }
}

} // namespace Halvoran::Application::Core
