/*
 * Counting gate that admits at most limit_ holders: wait_and_increment takes a place, blocking up
 * to a timeout when full; decrement returns one and wakes one waiter; reset frees every blocked
 * waiter. One mutex guards all the counts.
 */
#include <scheduler/QueueSizeMonitor.h>

#include <boost/chrono/system_clocks.hpp>

namespace scheduler {

queue_size_monitor::queue_size_monitor(int limit) : limit_(limit) {}

bool queue_size_monitor::wait_and_increment(boost::chrono::nanoseconds timeout)
{
    boost::unique_lock lock(mutex_);
    if (size_ != limit_) {
        ++size_;
        return true;
    }
    ++blocked_;
    // A timeout breaks out, and the count is checked once more below, since a place may free up
    // right at the deadline.
    auto const deadline = boost::chrono::steady_clock::now() + timeout;
    while (size_ >= limit_) {
        if (condition_.wait_until(lock, deadline) == boost::cv_status::timeout) {
            break;
        }
    }
    --blocked_;
    if (size_ < limit_) {
        ++size_;
        return true;
    }
    return false;
}

void queue_size_monitor::decrement()
{
    {
        boost::lock_guard lock(mutex_);
        --size_;
    }
    condition_.notify_one();
}

void queue_size_monitor::reset()
{
    {
        boost::lock_guard lock(mutex_);
        // With 3 waiters blocked, size_ becomes -3; each woken waiter increments it, so size_ is 0
        // once all have passed.
        size_ = -blocked_;
    }
    condition_.notify_all();
}

int queue_size_monitor::queue_size() const
{
    boost::lock_guard lock(mutex_);
    return size_;
}

int queue_size_monitor::blocked_count() const
{
    boost::lock_guard lock(mutex_);
    return blocked_;
}

} // namespace scheduler
