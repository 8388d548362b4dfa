#include "qor/logging/ScopeTimer.h"

#include "qor/logging/Logger.h"

#include <cstdio>

namespace qor::logging {
namespace {

// Created while the library loads: as the first logger of the process it
// applies QOR_LOGGING_LEVELS before any caller's logger exists.
Logger const scope_timings(Name("ScopeTimings"));

} // namespace

namespace detail {

std::string FormatElapsed(std::chrono::nanoseconds elapsed)
{
    float const nanoseconds = static_cast<float>(elapsed.count());
    float value = nanoseconds;
    char const* unit = "ns";
    if (value >= 1000.0f) {
        value = nanoseconds / 1000.0f;
        unit = "us";
        if (value >= 1000.0f) {
            value = nanoseconds / 1000000.0f;
            unit = "ms";
            if (value >= 1000.0f) {
                value = nanoseconds / 1000000000.0f;
                unit = "s";
            }
        }
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f%s", static_cast<double>(value), unit);
    return buffer;
}

} // namespace detail

ScopeTimer::ScopeTimer(std::string name, Level level)
    : name_(std::move(name)), start_(std::chrono::system_clock::now()), level_(level)
{
}

ScopeTimer::~ScopeTimer()
{
    // A log call may throw (a level without text); a destructor must not.
    try {
        auto const duration = std::chrono::system_clock::now() - start_;
        if (!scope_timings.Filter(scope_timings.GetName(), level_))
            return;
        std::string const elapsed = detail::FormatElapsed(duration);
        auto const split = elapsed.find_first_not_of("0123456789.");
        scope_timings.Log(level_, "%0%: %1%%2%", name_, elapsed.substr(0, split), elapsed.substr(split));
    } catch (...) {
    }
}

} // namespace qor::logging
