// A process-wide hook that records read without a lock while another thread
// may replace it: the current function is held by an atomic shared pointer,
// so a record in flight keeps the function it loaded alive.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace qor::logging::detail {

template <typename Function>
class Slot {
public:
    explicit Slot(Function initial) : current_(std::make_shared<Function const>(std::move(initial))) {}

    std::shared_ptr<Function const> Load() const { return current_.load(std::memory_order_acquire); }

    // `is_default` lets the record path skip the shared pointer when the
    // library's own function is installed.
    void Store(Function function, bool is_default)
    {
        // Setters serialise so that the flag always matches the function.
        std::lock_guard lock(store_mutex_);
        current_.store(std::make_shared<Function const>(std::move(function)), std::memory_order_release);
        is_default_.store(is_default, std::memory_order_release);
    }

    bool IsDefault() const noexcept { return is_default_.load(std::memory_order_acquire); }

private:
    std::atomic<std::shared_ptr<Function const>> current_;
    std::atomic<bool> is_default_{true};
    std::mutex store_mutex_;
};

} // namespace qor::logging::detail
