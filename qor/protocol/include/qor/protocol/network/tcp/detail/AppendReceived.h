// How an exact read of Socket<T> gathers what arrives.
#pragma once

#include "qor/protocol/Export.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qor::protocol::network::tcp::detail {

// Appends `length` bytes at `data` to `bytes`. The capacity grows
// geometrically, never past `limit` (the size of the whole read) nor less
// than the bytes need.
QOR_PROTOCOL_API void AppendReceived(std::vector<std::uint8_t>& bytes, std::uint8_t const* data, std::size_t length,
                                     std::size_t limit);

} // namespace qor::protocol::network::tcp::detail
