// queue_size_monitor: a counter bounded by a limit, whose callers wait for
// room up to a time-out. Thread-safe.
#pragma once

#include <boost/chrono/duration.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

namespace scheduler {

class queue_size_monitor {
public:
    explicit queue_size_monitor(int limit);

    // Counts one task when there is room, waiting up to timeout for it.
    bool wait_and_increment(boost::chrono::nanoseconds timeout);
    void decrement();
    // Releases every blocked caller with room.
    void reset();
    int queue_size() const;
    int blocked_count() const;

private:
    mutable boost::mutex mutex_;
    boost::condition_variable condition_;
    int limit_;
    int size_ = 0;
    int blocked_ = 0;
};

} // namespace scheduler
