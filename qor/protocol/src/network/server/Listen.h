// The listening and stopping steps that both embedded servers share.
#pragma once

#include <qor/logging/Logger.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qor::protocol::network::server {

// Opens `acceptor` for IPv4, sets SO_REUSEADDR, binds 0.0.0.0:port and
// listens with a backlog of 4096. Each step throws boost::system::system_error
// naming it ("open", "set_option", "bind", "listen") and leaves the acceptor
// as it left it.
void Listen(boost::asio::ip::tcp::acceptor& acceptor, unsigned short port);

// How long a server waits after a failed accept before it accepts again.
inline constexpr std::chrono::milliseconds AcceptPause{100};

// After a failed accept: whether accepting goes on (after AcceptPause). Only
// a closed or cancelled acceptor (Stop) ends it; anything else, such as
// EMFILE, ENFILE, ENOBUFS or ENOMEM, passes once descriptors or memory are
// free again. `failures` counts the failures in a row: the first is logged
// as an error, the rest at debug.
bool AcceptFailed(boost::asio::ip::tcp::acceptor const& acceptor, boost::system::error_code const& error,
                  unsigned& failures, qor::logging::Logger const& logger);

// After an accept: logs the end of a run of failures and resets its count.
void Accepted(unsigned& failures, qor::logging::Logger const& logger);

// Closes the acceptor when it is open (a failure throws and changes
// nothing), ends the accepts and the pause of the current generation, then
// stops and drops every listed connection. `mutex` guards all of them; the
// connections' closes are posted after it is released.
template <typename Connection>
void Stop(std::mutex& mutex, boost::asio::ip::tcp::acceptor& acceptor, boost::asio::steady_timer& pause,
          std::uint64_t& generation, std::vector<std::shared_ptr<Connection>>& connections)
{
    std::vector<std::shared_ptr<Connection>> stopping;
    {
        std::lock_guard lock(mutex);
        if (acceptor.is_open())
            acceptor.close();
        ++generation;
        pause.cancel();
        stopping.swap(connections);
    }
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
