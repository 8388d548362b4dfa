// Signal sets built with errors reported as std::system_error.
#pragma once

#include <initializer_list>

#include <signal.h>

namespace qor::system::signal::detail {

sigset_t MakeSet(std::initializer_list<int> const& signals);
sigset_t FullSet();

} // namespace qor::system::signal::detail
