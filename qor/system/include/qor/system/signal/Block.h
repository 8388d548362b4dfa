// Block: blocks signals for the calling thread for the life of a scope and
// restores the thread's previous mask when it ends.
//
// Signal masks are per thread: make, unblock and destroy a blocker on one
// thread. Threads started while a blocker lives inherit its mask, which is
// how a service keeps signals away from its workers. Unblock() is safe to
// race: the mask is restored once.
#pragma once

#include <qor/system/Export.h>

#include <initializer_list>
#include <memory>

namespace qor::system::signal {

class QOR_SYSTEM_API Block {
public:
    // Blocks every signal. std::system_error on failure, mask unchanged.
    Block();
    // Adds `signals` to the thread's mask. std::system_error on failure (a
    // signal number out of range), mask unchanged.
    explicit Block(std::initializer_list<int> const& signals);
    Block(Block&& other) noexcept;
    Block& operator=(Block&& other) noexcept;
    // Unblocks; failures are written to the standard error stream.
    ~Block();

    // Restores the saved mask exactly, once; later calls do nothing.
    void Unblock();
    bool IsBlocked() const noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qor::system::signal
