// The listening and stopping steps that both embedded servers share.
#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace qor::protocol::network::server {

// Opens `acceptor` for IPv4, sets SO_REUSEADDR, binds 0.0.0.0:port and
// listens with a backlog of 4096. Each step throws boost::system::system_error
// naming it ("open", "set_option", "bind", "listen") and leaves the acceptor
// as it left it.
void Listen(boost::asio::ip::tcp::acceptor& acceptor, unsigned short port);

// Closes the acceptor when it is open (a failure throws before any connection
// is touched), then stops and drops every listed connection.
template <typename Connection>
void Stop(boost::asio::ip::tcp::acceptor& acceptor, std::mutex& mutex,
          std::vector<std::shared_ptr<Connection>>& connections)
{
    if (acceptor.is_open())
        acceptor.close();
    std::vector<std::shared_ptr<Connection>> stopping;
    {
        std::lock_guard lock(mutex);
        stopping.swap(connections);
    }
    // Stop only posts the close, so nothing runs under the lock anyway.
    for (auto const& connection : stopping)
        connection->Stop();
}

template <typename Connection>
void Forget(std::mutex& mutex, std::vector<std::shared_ptr<Connection>>& connections, Connection const* closed)
{
    std::lock_guard lock(mutex);
    std::erase_if(connections, [&](auto const& listed) { return listed.get() == closed; });
}

} // namespace qor::protocol::network::server
