// Schedulers over a strand of the caller's io_context: tasks run on
// whichever threads run that io_context, one at a time, in post order. The
// caller runs the io_context; these classes start no thread.
//
// basic_asio_scheduler holds outstanding work on the io_context for its
// whole life. blocking_asio_scheduler waits up to a time-out for room below
// its limit; dropping_asio_scheduler refuses at once when full.
#pragma once

#include <scheduler/BasicScheduler.h>
#include <scheduler/detail/Admission.h>
#include <scheduler/QueueSizeMonitor.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/strand.hpp>
#include <boost/chrono/duration.hpp>

#include <memory>
#include <mutex>

namespace scheduler {

class basic_asio_scheduler : public basic_scheduler {
public:
    explicit basic_asio_scheduler(boost::asio::io_context& context);
    ~basic_asio_scheduler() override;

    bool post(task&& work) override;
    boost::asio::io_context& context() override;
    lease_token lease() override;
    void post(task&& work, lease_token&& token) override;

    bool running_in_this_thread() const;

protected:
    void post_to_strand(task&& work);

private:
    boost::asio::io_context& context_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
    boost::asio::strand<boost::asio::io_context::executor_type> strand_;
};

class blocking_asio_scheduler : public basic_asio_scheduler {
public:
    blocking_asio_scheduler(boost::asio::io_context& context, int limit, boost::chrono::nanoseconds timeout);
    ~blocking_asio_scheduler() override;

    bool post(task&& work) override;
    lease_token lease() override;
    void post(task&& work, lease_token&& token) override;

    int queue_size() const { return monitor_->queue_size(); }

private:
    void post_counted(task&& work);

    // Shared with queued wrappers, so a task that outlives the scheduler
    // still gives its room back safely.
    std::shared_ptr<queue_size_monitor> monitor_;
    boost::chrono::nanoseconds timeout_;
};

class dropping_asio_scheduler : public basic_asio_scheduler {
public:
    dropping_asio_scheduler(boost::asio::io_context& context, int limit);

    bool post(task&& work) override;
    lease_token lease() override;
    void post(task&& work, lease_token&& token) override;

private:
    void post_counted(task&& work);

    detail::admission admission_;
};

} // namespace scheduler
