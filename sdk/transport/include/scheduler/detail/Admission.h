// Admission: the room of a dropping scheduler, at most `limit` tasks queued
// or running at once. The count is shared with the queued tasks, so a task
// that outlives its scheduler still gives its room back safely.
#pragma once

#include <scheduler/BasicScheduler.h>

#include <memory>
#include <mutex>

namespace scheduler::detail {

class admission {
public:
    explicit admission(int limit) : count_(std::make_shared<counter>()), limit_(limit) {}

    // Takes one place; false when the scheduler is full.
    bool try_enter()
    {
        std::lock_guard lock(count_->mutex);
        if (count_->value == limit_) {
            return false;
        }
        ++count_->value;
        return true;
    }

    // `work` wrapped so that it gives its place back once it has run, also
    // when it throws.
    task counted(task&& work) const
    {
        return [shared = count_, work = std::move(work)]() mutable {
            struct leave {
                counter& c;
                ~leave()
                {
                    std::lock_guard lock(c.mutex);
                    --c.value;
                }
            } guard{*shared};
            work();
        };
    }

private:
    struct counter {
        std::mutex mutex;
        int value = 0;
    };

    std::shared_ptr<counter> count_;
    int limit_;
};

} // namespace scheduler::detail
