// ScopeTimer: logs how long a scope lasted on the logger "ScopeTimings", as
// "<name>: <number><unit>" with the unit ns, us, ms or s (load: 12.500000ms).
// Created on the stack of the measured scope.
#pragma once

#include "qor/logging/Export.h"
#include "qor/logging/Level.h"

#include <chrono>
#include <string>

namespace qor::logging {

class QOR_LOGGING_API ScopeTimer {
public:
    ScopeTimer(std::string name, Level level);
    ScopeTimer(ScopeTimer const&) = delete;
    ScopeTimer& operator=(ScopeTimer const&) = delete;
    ~ScopeTimer();

private:
    std::string name_;
    std::chrono::system_clock::time_point start_;
    Level level_;
};

namespace detail {

// The text of an elapsed time as a scope timer's record gives it: 1.500000us.
QOR_LOGGING_API std::string FormatElapsed(std::chrono::nanoseconds elapsed);

} // namespace detail
} // namespace qor::logging
