// An accept predicate, always true, that shows its calls running at once:
// the second call (the first accept's, on a thread of the server's context)
// waits inside it, 10 s at most, until a third call comes (a Listen on
// another thread). Safe to call from any thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qor::protocol::testing {

class OverlappingPredicate {
public:
    bool operator()()
    {
        std::unique_lock lock(mutex_);
        int const call = ++calls_;
        most_ = std::max(most_, ++inside_);
        changed_.notify_all();
        if (call == 2)
            changed_.wait_for(lock, std::chrono::seconds(10), [this] { return calls_ > 2; });
        --inside_;
        return true;
    }
    // Whether the second call has come within `wait`.
    bool SecondCame(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, wait, [this] { return calls_ >= 2; });
    }
    // The most calls that were inside at once.
    int MostAtOnce()
    {
        std::lock_guard lock(mutex_);
        return most_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    int inside_ = 0;
    int most_ = 0;
};

} // namespace qor::protocol::testing
