// The scheduler library: runs posted tasks one at a time, in post order, on
// threads other than the poster's.
//
// basic_scheduler is the interface; lease_token reserves room for one later
// task on a bounded scheduler. Every post, lease and destructor may be called
// from any thread.
#pragma once

#include <boost/asio/io_context.hpp>

#include <functional>

namespace scheduler {

// A move-only task without arguments or result.
using task = std::move_only_function<void()>;

class basic_scheduler;

// Move-only; grants room for one task on the scheduler that issued it. A
// token dropped without being posted keeps its room for good.
class lease_token {
public:
    lease_token() = default;
    explicit lease_token(basic_scheduler const* owner) : owner_(owner) {}
    lease_token(lease_token&& other) noexcept : owner_(other.owner_) { other.owner_ = nullptr; }
    lease_token& operator=(lease_token&& other) noexcept
    {
        owner_ = other.owner_;
        other.owner_ = nullptr;
        return *this;
    }
    lease_token(lease_token const&) = delete;
    lease_token& operator=(lease_token const&) = delete;
    ~lease_token() = default;

    bool valid() const { return owner_ != nullptr; }
    void return_lease(basic_scheduler const*) { owner_ = nullptr; }

private:
    basic_scheduler const* owner_ = nullptr;
};

class basic_scheduler {
public:
    virtual ~basic_scheduler() = default;
    // True when the task was accepted; a refused task stays in its argument.
    virtual bool post(task&& work) = 0;
    virtual boost::asio::io_context& context() = 0;
    virtual lease_token lease() = 0;
    virtual void post(task&& work, lease_token&& token) = 0;

    void return_lease(lease_token&& token) const { token.return_lease(this); }
};

} // namespace scheduler
