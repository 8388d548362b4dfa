/*
 * Blocks a set of signals on the calling thread for the lifetime of a Block, with all signals
 * blocked by default. Impl saves the thread's previous mask when it blocks; Unblock restores that
 * mask at most once, guarded by the atomic flag. The destructor calls Unblock and reports failures
 * on stderr instead of throwing. Moves transfer the Impl.
 */
#include "qor/system/signal/Block.h"

#include "signal/SignalSet.h"

#include <atomic>
#include <cerrno>
#include <iostream>
#include <system_error>

#include <pthread.h>
#include <signal.h>

namespace qor::system::signal {

struct Block::Impl {
    explicit Impl(sigset_t const& set)
    {
        // blocked is set only after the mask call succeeds; on failure the Impl is never built.
        if (int const error = ::pthread_sigmask(SIG_BLOCK, &set, &previous); error != 0)
            throw std::system_error(error, std::system_category());
        blocked = true;
    }

    std::atomic<bool> blocked{false};
    sigset_t previous{};
};

Block::Block() : impl_(std::make_unique<Impl>(detail::FullSet())) {}

Block::Block(std::initializer_list<int> const& signals) : impl_(std::make_unique<Impl>(detail::MakeSet(signals))) {}

Block::Block(Block&& other) noexcept = default;

Block& Block::operator=(Block&& other) noexcept
{
    if (this != &other) {
        // The current Impl moves to `old`, whose destructor restores its saved mask at the end of
        // this block, before the Impl of `other` is taken.
        Block old(std::move(*this));
        impl_ = std::move(other.impl_);
    }
    return *this;
}

Block::~Block()
{
    if (!impl_)
        return;
    try {
        Unblock();
    } catch (std::system_error const& error) {
        std::cerr << "When the signal blocker was unblocked in the destructor a system_error was thrown."
                  << error.what() << std::endl;
    } catch (std::exception const& error) {
        std::cerr << "When the signal blocker was unblocked in the destructor an exception was thrown."
                  << error.what() << std::endl;
    } catch (...) {
        std::cerr << "When the signal blocker was unblocked in the destructor a non-exception object was thrown."
                  << std::endl;
    }
}

void Block::Unblock()
{
    if (!impl_)
        return;
    bool expected = true;
    // Only the call that flips the flag from true restores the mask; later calls return at once.
    // The mask is per thread, so the restore applies to whichever thread calls this.
    if (!impl_->blocked.compare_exchange_strong(expected, false))
        return;
    if (int const error = ::pthread_sigmask(SIG_SETMASK, &impl_->previous, nullptr); error != 0)
        throw std::system_error(error, std::system_category());
}

bool Block::IsBlocked() const noexcept
{
    return impl_ && impl_->blocked.load();
}

} // namespace qor::system::signal
