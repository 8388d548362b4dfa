/*
 * Gives the library's default network timeout of ten seconds.
 */
#include "qor/protocol/network/Timeout.h"

namespace qor::protocol::network::timeout {

std::chrono::nanoseconds Default()
{
    return std::chrono::seconds(10);
}

} // namespace qor::protocol::network::timeout
