/*
 * Builds sigset_t values, either empty plus the given signals or every signal, and turns a failed
 * libc call into std::system_error from errno.
 */
#include "signal/SignalSet.h"

#include <cerrno>
#include <system_error>

namespace qor::system::signal::detail {

sigset_t MakeSet(std::initializer_list<int> const& signals)
{
    sigset_t set;
    if (::sigemptyset(&set) != 0)
        throw std::system_error(errno, std::system_category());
    for (int number : signals) {
        // An invalid signal number makes sigaddset fail, and that failure throws.
        if (::sigaddset(&set, number) != 0)
            throw std::system_error(errno, std::system_category());
    }
    return set;
}

sigset_t FullSet()
{
    sigset_t set;
    if (::sigfillset(&set) != 0)
        throw std::system_error(errno, std::system_category());
    return set;
}

} // namespace qor::system::signal::detail
