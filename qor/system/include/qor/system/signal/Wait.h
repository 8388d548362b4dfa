// Wait: blocks a set of signals for the calling thread and waits for one.
#pragma once

#include <qor/system/Export.h>

#include <initializer_list>

namespace qor::system::signal {

// Adds `signals` to the calling thread's mask (they stay blocked afterwards)
// and returns the number of the first of them to arrive. std::system_error
// on failure.
QOR_SYSTEM_API int Wait(std::initializer_list<int> const& signals);

} // namespace qor::system::signal
