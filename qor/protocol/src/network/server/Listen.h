// The listening steps that both embedded servers share.
#pragma once

#include <boost/asio/ip/tcp.hpp>

namespace qor::protocol::network::server {

// Opens `acceptor` for IPv4, sets SO_REUSEADDR, binds 0.0.0.0:port and
// listens with a backlog of 4096. Each step throws boost::system::system_error
// naming it ("open", "set_option", "bind", "listen") and leaves the acceptor
// as it left it.
void Listen(boost::asio::ip::tcp::acceptor& acceptor, unsigned short port);

} // namespace qor::protocol::network::server
