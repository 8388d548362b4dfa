// Lowers the descriptor limit of the test process so that only the lowest
// free descriptor can still be opened, and restores the limit on
// destruction: the next accept of a server after that one fails with EMFILE.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <stdexcept>

namespace qor::protocol::testing {

// The address and undefined-behaviour sanitizers open a pipe of their own in
// the middle of a check (to probe memory); without a free descriptor the
// check fails inside the sanitizer, not in the code under test.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool DescriptorLimitUsable = false;
#else
inline constexpr bool DescriptorLimitUsable = true;
#endif

class DescriptorLimit {
public:
    DescriptorLimit()
    {
        if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0)
            throw std::runtime_error("getrlimit");
        int const lowest = ::dup(STDERR_FILENO);
        if (lowest < 0)
            throw std::runtime_error("dup");
        ::close(lowest);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(lowest) + 1;
        if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
            throw std::runtime_error("setrlimit");
    }
    DescriptorLimit(DescriptorLimit const&) = delete;
    DescriptorLimit& operator=(DescriptorLimit const&) = delete;
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

} // namespace qor::protocol::testing
