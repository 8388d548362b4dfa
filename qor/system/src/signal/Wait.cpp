/*
 * Waits for one of the given signals and returns its number; those signals stay blocked on the
 * calling thread afterwards.
 */
#include "qor/system/signal/Wait.h"

#include "signal/SignalSet.h"

#include <system_error>

#include <pthread.h>

namespace qor::system::signal {

int Wait(std::initializer_list<int> const& signals)
{
    sigset_t const set = detail::MakeSet(signals);
    // Blocking first keeps the signals pending for sigwait instead of letting them reach handlers.
    if (int const error = ::pthread_sigmask(SIG_BLOCK, &set, nullptr); error != 0)
        throw std::system_error(error, std::system_category());
    int number = 0;
    if (int const error = ::sigwait(&set, &number); error != 0)
        throw std::system_error(error, std::system_category());
    return number;
}

} // namespace qor::system::signal
