/*
 * Implements the three strand schedulers, all of which send accepted tasks through post_to_strand.
 * The bounded ones first take room, by a monitor wait or an admission place, and wrap the task so
 * that it gives the room back after it runs. A lease takes that room in advance, so posting with a
 * token skips the check but is still wrapped.
 */
#include <scheduler/AsioScheduler.h>

#include <boost/asio/post.hpp>

namespace scheduler {

// The work guard keeps the caller's io_context::run from returning while the scheduler exists,
// even when no task is queued.
basic_asio_scheduler::basic_asio_scheduler(boost::asio::io_context& context)
    : context_(context), work_(boost::asio::make_work_guard(context)), strand_(boost::asio::make_strand(context))
{
}

basic_asio_scheduler::~basic_asio_scheduler() = default;

bool basic_asio_scheduler::post(task&& work)
{
    post_to_strand(std::move(work));
    return true;
}

boost::asio::io_context& basic_asio_scheduler::context() { return context_; }

lease_token basic_asio_scheduler::lease() { return lease_token(this); }

void basic_asio_scheduler::post(task&& work, lease_token&& token)
{
    // This scheduler counts nothing, so the token is only cleared.
    return_lease(std::move(token));
    post_to_strand(std::move(work));
}

bool basic_asio_scheduler::running_in_this_thread() const { return strand_.running_in_this_thread(); }

void basic_asio_scheduler::post_to_strand(task&& work) { boost::asio::post(strand_, std::move(work)); }

blocking_asio_scheduler::blocking_asio_scheduler(boost::asio::io_context& context, int limit,
                                                 boost::chrono::nanoseconds timeout)
    : basic_asio_scheduler(context), monitor_(std::make_shared<queue_size_monitor>(limit)), timeout_(timeout)
{
}

// Wakes callers still blocked in post or lease so they do not sit out their time-out against a
// scheduler being destroyed; queued wrappers keep the monitor alive through their own shared
// pointer.
blocking_asio_scheduler::~blocking_asio_scheduler() { monitor_->reset(); }

bool blocking_asio_scheduler::post(task&& work)
{
    if (!monitor_->wait_and_increment(timeout_)) {
        return false;
    }
    post_counted(std::move(work));
    return true;
}

lease_token blocking_asio_scheduler::lease()
{
    return monitor_->wait_and_increment(timeout_) ? lease_token(this) : lease_token();
}

void blocking_asio_scheduler::post(task&& work, lease_token&& token)
{
    // The room was already taken by lease, so there is no second wait; the wrapper's single
    // decrement pairs with that lease's increment.
    return_lease(std::move(token));
    post_counted(std::move(work));
}

void blocking_asio_scheduler::post_counted(task&& work)
{
    post_to_strand([monitor = monitor_, work = std::move(work)]() mutable {
        // Gives the room back even when the task throws.
        struct Release {
            queue_size_monitor& monitor;
            ~Release() { monitor.decrement(); }
        } release{*monitor};
        work();
    });
}

dropping_asio_scheduler::dropping_asio_scheduler(boost::asio::io_context& context, int limit)
    : basic_asio_scheduler(context), admission_(limit)
{
}

bool dropping_asio_scheduler::post(task&& work)
{
    if (!admission_.try_enter()) {
        return false;
    }
    post_counted(std::move(work));
    return true;
}

// Takes the place now; the matching post(work, token) takes nothing more, and only the wrapper
// gives the place back after the task runs.
lease_token dropping_asio_scheduler::lease() { return admission_.try_enter() ? lease_token(this) : lease_token(); }

void dropping_asio_scheduler::post(task&& work, lease_token&& token)
{
    return_lease(std::move(token));
    post_counted(std::move(work));
}

void dropping_asio_scheduler::post_counted(task&& work) { post_to_strand(admission_.counted(std::move(work))); }

} // namespace scheduler
