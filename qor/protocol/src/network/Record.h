// Record: how the library writes its log records. The logging library hands
// what its hooks throw to the caller of Log (no descriptor left for the log's
// clock, an outputter that cannot write); here such a record is lost, never
// the exchange or the server that wrote it.
#pragma once

#include <qor/logging/Logger.h>

#include <utility>

namespace qor::protocol::network {

template <typename... Args>
void Record(qor::logging::Logger const& logger, qor::logging::Level level, char const* format,
            Args&&... args) noexcept
{
    try {
        logger.Log(level, format, std::forward<Args>(args)...);
    } catch (...) {
    }
}

} // namespace qor::protocol::network
