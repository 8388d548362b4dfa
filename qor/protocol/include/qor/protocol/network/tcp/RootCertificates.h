// The system's trusted root certificates for TLS clients.
#pragma once

#include <qor/protocol/Export.h>

#include <boost/asio/ssl/context.hpp>

namespace qor::protocol::network::tcp::socket {

// Adds "/etc/ssl/certs" as a verify path: certificates there are looked up by
// subject-name hash when a peer is verified. Throws
// boost::system::system_error for "add_verify_path".
QOR_PROTOCOL_API void AddRootCertificates(boost::asio::ssl::context& context);

} // namespace qor::protocol::network::tcp::socket
