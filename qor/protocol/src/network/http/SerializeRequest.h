// The wire text of a request in a new buffer, for the client's sessions.
#pragma once

#include "qor/protocol/network/http/Request.h"

#include <memory>

namespace qor::container {
class Buffer;
}

namespace qor::protocol::network::http {

std::shared_ptr<qor::container::Buffer> SerializeRequest(Request const& request);

namespace client {

std::shared_ptr<qor::container::Buffer> SerializeRequest(Request const& request);

} // namespace client
} // namespace qor::protocol::network::http
