// QzManualEventGroup: a manual-reset event. Once set it stays set, releasing
// every waiter, until reset; closing releases all waiters for good with a
// result of their own. A set event counts as set even when closed.
//
// Any thread may call any operation. Waits are Boost.Thread interruption
// points. The owner keeps the event alive until no thread waits on it: the
// destructor closes it but does not wait for waiters to leave. The group
// holds one event and ignores every id.
#pragma once

#include <halvoran/application/core/IEventGroup.h>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/recursive_mutex.hpp>

namespace Halvoran::Application::Core {

class QzManualEventGroup : public IEventGroup {
public:
    QzManualEventGroup() = default;
    ~QzManualEventGroup() override;

    QzManualEventGroup(QzManualEventGroup const&) = delete;
    QzManualEventGroup& operator=(QzManualEventGroup const&) = delete;

    void Set(std::int64_t id) override;
    void Reset(std::int64_t id) override;
    std::int64_t Wait(std::int64_t id) override;
    // Returns 0 no earlier than the time-out; a negative time-out has
    // already elapsed.
    std::int64_t TimeWait(std::int64_t id, std::int32_t milliseconds) override;
    void Close() override;

private:
    boost::recursive_mutex mutex_;
    boost::condition_variable_any condition_;
    bool set_ = false;
    bool closed_ = false;
};

} // namespace Halvoran::Application::Core
