// LowResolutionClock: the current local time as ready-made ISO 8601 text
// (2024-05-01T12:34:56+02:00), refreshed once a second by a timer on a thread
// the clock owns, so that formatting a record copies a string instead of
// converting the time. GetTime is thread-safe.
#pragma once

#include "qor/logging/Export.h"

#include <memory>
#include <string>

namespace qor::logging {

class QOR_LOGGING_API LowResolutionClock {
public:
    class Impl;

    LowResolutionClock();
    LowResolutionClock(LowResolutionClock const&) = delete;
    LowResolutionClock& operator=(LowResolutionClock const&) = delete;
    // Stops the timer and joins the thread without waiting for the next tick.
    ~LowResolutionClock();

    std::string GetTime() const;
    void AppendTime(std::string* line) const;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace qor::logging
