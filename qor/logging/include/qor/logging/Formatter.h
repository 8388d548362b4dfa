// The formatter hook: builds the whole line of a record into one string.
//
// The default writes time|level|name|message, the time being the cached
// local time (LowResolutionClock) in ISO 8601 extended form.
#pragma once

#include "qor/logging/Export.h"
#include "qor/logging/Hook.h"
#include "qor/logging/Level.h"
#include "qor/logging/Logger.h"
#include "qor/logging/Name.h"

#include <boost/core/span.hpp>

#include <functional>
#include <string>

namespace qor::logging {

using FormatterFunction = std::function<void(std::string* line, Name const& name, Level level, char const* format,
                                             Logger::Functor const* args, unsigned long count)>;

// The default formatter. Throws std::invalid_argument for a level that has no text.
QOR_LOGGING_API void Formatter(std::string* line, Name const& name, Level level, char const* format,
                               Logger::Functor const* args, unsigned long count);

// Appends `format` with "%N%" replaced by argument N and "%%" by "%". A bad
// format (a lone "%", an unclosed or out-of-range placeholder) replaces the
// whole line by: ERROR: "<format>": <each argument, joined by ", ">.
QOR_LOGGING_API void RawFormatter(std::string* line, char const* format, boost::span<Logger::Functor const> args);

// An empty function puts Formatter back.
QOR_LOGGING_API void SetFormatter(FormatterFunction formatter);
// The formatter hook: `GetFormatter() = f;` is SetFormatter(f).
QOR_LOGGING_API Hook<FormatterFunction>& GetFormatter();

} // namespace qor::logging
