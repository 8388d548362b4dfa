// The filter hook: decides whether a record is wanted, before any argument is
// converted. Replacing a hook is safe while other threads log: a record uses
// either the old or the new one, never a half-replaced one.
#pragma once

#include "qor/logging/Export.h"
#include "qor/logging/Hook.h"
#include "qor/logging/Level.h"
#include "qor/logging/Levels.h"
#include "qor/logging/Name.h"

#include <functional>

namespace qor::logging {

using FilterFunction = std::function<bool(Name const& name, Level level, Levels const& levels)>;

// The default filter: a record passes when its level is at least the lowest
// record level in `levels` (bits above the lowest are not consulted). The
// level none and a set without record levels pass nothing.
QOR_LOGGING_API bool ExactOrGreaterFilter(Name const& name, Level level, Levels const& levels) noexcept;

// An empty function puts ExactOrGreaterFilter back.
QOR_LOGGING_API void SetFilter(FilterFunction filter);
// The filter hook: `GetFilter() = f;` is SetFilter(f).
QOR_LOGGING_API Hook<FilterFunction>& GetFilter();

} // namespace qor::logging
