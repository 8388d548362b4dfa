// detached_scheduler: runs posted tasks on a thread of its own, one at a
// time, in post order. While a task is queued or running the scheduler's
// io_context counts one unit of outstanding work. The thread sleeps while
// the queue is empty; a caller that hands over a stream of items should
// batch them into few tasks (as the WebSocket session does), since waking
// the thread costs more than running a small task. A task that throws is
// dropped and the queue goes on.
//
// Destruction never waits for queued tasks and never joins on the calling
// thread: the scheduler's thread is handed to the io_context's
// detached_scheduler_service, whose thread drains and joins it. A task may
// post to, or destroy, the scheduler that runs it. A detached scheduler must
// be destroyed before its io_context.
#pragma once

#include <scheduler/BasicScheduler.h>
#include <scheduler/detail/Admission.h>

#include <boost/asio/executor_work_guard.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace scheduler {

class detached_scheduler_service : public boost::asio::io_context::service {
public:
    static boost::asio::io_context::id id;

    class detached_scheduler_impl {
    public:
        detached_scheduler_impl();
        ~detached_scheduler_impl();
        detached_scheduler_impl(detached_scheduler_impl const&) = delete;
        detached_scheduler_impl& operator=(detached_scheduler_impl const&) = delete;

        boost::asio::io_context& private_context() { return context_; }

    private:
        boost::asio::io_context context_;
        boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
        std::thread thread_;
    };

    explicit detached_scheduler_service(boost::asio::io_context& owner);
    ~detached_scheduler_service() override;

    detached_scheduler_impl* create_impl();
    // Hands the impl to the service thread, which drains and joins it.
    void destroy_impl(detached_scheduler_impl* impl);

private:
    void shutdown() override;
    void hand_over(std::unique_ptr<detached_scheduler_impl> impl);

    boost::asio::io_context context_;
    std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work_;
    std::thread thread_;
    std::mutex mutex_;
    std::map<detached_scheduler_impl*, std::unique_ptr<detached_scheduler_impl>> impls_;
};

class detached_scheduler : public basic_scheduler {
public:
    explicit detached_scheduler(boost::asio::io_context& context);
    ~detached_scheduler() override;
    detached_scheduler(detached_scheduler const&) = delete;
    detached_scheduler& operator=(detached_scheduler const&) = delete;

    bool post(task&& work) override;
    boost::asio::io_context& context() override;
    lease_token lease() override;
    void post(task&& work, lease_token&& token) override;

private:
    boost::asio::io_context& context_;
    detached_scheduler_service* service_;
    detached_scheduler_service::detached_scheduler_impl* impl_;
};

class dropping_detached_scheduler : public detached_scheduler {
public:
    dropping_detached_scheduler(boost::asio::io_context& context, int limit);

    bool post(task&& work) override;
    lease_token lease() override;
    void post(task&& work, lease_token&& token) override;

private:
    void post_counted(task&& work);

    detail::admission admission_;
};

} // namespace scheduler
