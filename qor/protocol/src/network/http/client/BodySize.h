// How many body bytes follow a response header, for the client's sessions.
#pragma once

#include "qor/protocol/network/http/Request.h"
#include "qor/protocol/network/http/response/Header.h"

#include <cstdint>

namespace qor::protocol::network::http::client {

// 0 for a response that carries no body (to HEAD, 1xx, 204, 304); otherwise
// the Content-Length, which must be plain decimal digits and at most `limit`.
// Throws std::runtime_error for a body that Content-Length does not delimit
// (Transfer-Encoding, or no Content-Length) and for a bad or too large value.
std::uint64_t BodySize(request::Method method, response::Header const& header, std::uint64_t limit);

} // namespace qor::protocol::network::http::client
