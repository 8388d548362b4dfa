// The library-wide default time limit of a network operation.
#pragma once

#include "qor/protocol/Export.h"

#include <chrono>

namespace qor::protocol::network::timeout {

// Ten seconds.
QOR_PROTOCOL_API std::chrono::nanoseconds Default();

} // namespace qor::protocol::network::timeout
