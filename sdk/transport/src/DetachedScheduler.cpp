/*
 * Gives each detached scheduler a private io_context run by a thread of its own, and uses one
 * service per owning io_context to tear those threads down. Posting wraps a task with a work guard
 * on the owner's io_context. Destroying a scheduler moves its impl to the service, whose thread
 * resets it. That drops the impl's guard, waits for its queue to drain and joins its thread. The
 * service's shutdown hands over any impls left and runs its own context until it is empty.
 */
#include <scheduler/DetachedScheduler.h>

#include <boost/asio/post.hpp>


namespace scheduler {

namespace {

// Runs a private io_context until it is out of work, sleeping while it has
// nothing to do. A task that throws must not strand the tasks queued behind
// it (their work guards would keep the owner's io_context running for
// ever), so the loop goes on.
void RunPrivate(boost::asio::io_context& context)
{
    // run returns normally only when the context is out of work; an exception from a task just
    // re-enters run.
    for (;;) {
        try {
            context.run();
            return;
        } catch (...) {
        }
    }
}

} // namespace

boost::asio::io_context::id detached_scheduler_service::id;

detached_scheduler_service::detached_scheduler_impl::detached_scheduler_impl()
    : work_(boost::asio::make_work_guard(context_)), thread_([this] { RunPrivate(context_); })
{
}

detached_scheduler_service::detached_scheduler_impl::~detached_scheduler_impl()
{
    work_.reset();
    // run ends only once every queued task has run, so this join waits for them. It runs on the
    // service thread, never the impl's own, so a task may destroy its own scheduler.
    thread_.join();
}

detached_scheduler_service::detached_scheduler_service(boost::asio::io_context& owner)
    : boost::asio::io_context::service(owner),
      work_(std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
          context_.get_executor())),
      thread_([this] { RunPrivate(context_); })
{
}

detached_scheduler_service::~detached_scheduler_service()
{
    shutdown();
    if (thread_.joinable()) {
        thread_.join();
    }
}

detached_scheduler_service::detached_scheduler_impl* detached_scheduler_service::create_impl()
{
    auto impl = std::make_unique<detached_scheduler_impl>();
    auto* raw = impl.get();
    std::lock_guard lock(mutex_);
    impls_.emplace(raw, std::move(impl));
    return raw;
}

void detached_scheduler_service::destroy_impl(detached_scheduler_impl* impl)
{
    std::lock_guard lock(mutex_);
    auto found = impls_.find(impl);
    if (found == impls_.end()) {
        return;
    }
    // Posting the impl instead of destroying it here keeps the blocking join off the caller's
    // thread and outside mutex_.
    hand_over(std::move(found->second));
    impls_.erase(found);
}

void detached_scheduler_service::hand_over(std::unique_ptr<detached_scheduler_impl> impl)
{
    boost::asio::post(context_, [impl = std::move(impl)]() mutable { impl.reset(); });
}

void detached_scheduler_service::shutdown()
{
    {
        std::lock_guard lock(mutex_);
        while (!impls_.empty()) {
            hand_over(std::move(impls_.begin()->second));
            impls_.erase(impls_.begin());
        }
    }
    // With every impl handed over, dropping the guard lets run finish once they are joined;
    // running here as well drains them on the calling thread too.
    work_.reset();
    context_.run();
}

detached_scheduler::detached_scheduler(boost::asio::io_context& context)
    : context_(context),
      service_(&boost::asio::use_service<detached_scheduler_service>(context)),
      impl_(service_->create_impl())
{
}

detached_scheduler::~detached_scheduler()
{
    if (impl_ != nullptr) {
        service_->destroy_impl(impl_);
        impl_ = nullptr;
    }
}

bool detached_scheduler::post(task&& work)
{
    // The guard travels with the task, so the owner's io_context keeps outstanding work until this
    // wrapper is destroyed.
    boost::asio::post(impl_->private_context(),
                      [guard = boost::asio::make_work_guard(context_), work = std::move(work)]() mutable { work(); });
    return true;
}

boost::asio::io_context& detached_scheduler::context() { return context_; }

lease_token detached_scheduler::lease() { return lease_token(this); }

void detached_scheduler::post(task&& work, lease_token&& token)
{
    return_lease(std::move(token));
    // Qualified call: a virtual call would reach dropping_detached_scheduler::post and take a
    // second admission place for a task whose lease already holds one.
    detached_scheduler::post(std::move(work));
}

dropping_detached_scheduler::dropping_detached_scheduler(boost::asio::io_context& context, int limit)
    : detached_scheduler(context), admission_(limit)
{
}

bool dropping_detached_scheduler::post(task&& work)
{
    if (!admission_.try_enter()) {
        return false;
    }
    post_counted(std::move(work));
    return true;
}

lease_token dropping_detached_scheduler::lease() { return admission_.try_enter() ? lease_token(this) : lease_token(); }

void dropping_detached_scheduler::post(task&& work, lease_token&& token)
{
    return_lease(std::move(token));
    post_counted(std::move(work));
}

// Qualified for the same reason: the place is already held, so the base post only adds the owner's
// work guard.
void dropping_detached_scheduler::post_counted(task&& work) { detached_scheduler::post(admission_.counted(std::move(work))); }

} // namespace scheduler
