// SimpleServer: a TCP server on the caller's io_context that answers one
// request of up to 1,024 bytes per connection.
//
// Each accepted Connection reads until 1,024 bytes have arrived or the peer
// ends its sending direction, hands the bytes to the handler, writes the
// buffer the handler returns and ends its sending direction. From the first
// write on it reads and drops what the peer still sends (request bytes past
// the limit) until the peer ends its own, or the time-out has passed after
// the answer, and closes: the peer gets the whole answer and the end of the
// stream, not a reset, also when it sends all of its request before it
// reads. A request not complete within the time-out (30 s unless set; idle
// and slow peers alike) is closed unanswered. An answer whose writing makes
// no progress for the time-out (a peer that does not read), or that a Stop
// interrupts, is cut with a reset, so that its part never passes for the
// whole. A peer that closes without sending, or whose connection fails (a
// reset) before its request is complete, is closed without calling the
// handler, and closed connections leave the server's list. A handler's
// exception closes its connection and then leaves the context's run().
//
// No thread or TLS of its own. Any number of threads may run the context:
// the steps of each connection run on a strand of their own, and handlers
// run without a lock held, concurrently on different connections. Listen,
// GetPort and Stop may be called from any thread at any time, also from a
// handler or the accept predicate, while peers connect: a Stop ends the
// accepting of the Listen before it, so a Listen after it has a single
// accept loop. The accept predicate runs without a lock on the thread of
// each Listen and, after each accept, on a thread of the context: it may run
// on several threads at once and must be safe for that. The server must be
// owned by a std::shared_ptr before Listen. A failed accept (out of
// descriptors or memory) is logged and accepting resumes after a short
// pause; only Stop ends it.
#pragma once

#include "qor/protocol/Export.h"
#include "qor/protocol/network/tcp/Connection.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace qor::protocol::network::tcp {

class QOR_PROTOCOL_API SimpleServer : public std::enable_shared_from_this<SimpleServer> {
public:
    using AcceptPredicate = std::function<bool()>;

    // Each connection's request must be complete within `timeout`, and each
    // write of its answer must make progress within it.
    SimpleServer(boost::asio::io_context& context, AcceptPredicate accept, Connection::Handler handler,
                 std::chrono::steady_clock::duration timeout = Connection::DefaultReadTimeout);
    SimpleServer(SimpleServer const&) = delete;
    SimpleServer& operator=(SimpleServer const&) = delete;
    ~SimpleServer();

    // Listens on 0.0.0.0:port (0: the system picks one) and accepts while the
    // predicate says so. Throws boost::system::system_error naming the failed
    // step, std::bad_function_call for an empty predicate.
    void Listen(unsigned short port);
    // The listening port; boost::system::system_error while not listening.
    unsigned short GetPort() const;
    // Closes the acceptor and every listed connection; Listen may follow.
    void Stop();
    // Starts one accept while the acceptor is open.
    void DoAccept();

private:
    // Under mutex_.
    void StartAccept();
    void PauseAccepting();
    // An accept unless a Stop came after `generation`.
    void Accept(std::uint64_t generation);
    void OnAccept(std::uint64_t generation, boost::system::error_code const& error, Connection::Socket socket);
    void Forget(Connection const* connection);

    boost::asio::io_context& context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::vector<std::shared_ptr<Connection>> connections_;
    // Guards the acceptor, the connection list, the pause, the generation and
    // the failure count: Listen, Stop and the accept completions may run on
    // several threads at once.
    mutable std::mutex mutex_;
    AcceptPredicate accept_;
    Connection::Handler handler_;
    std::chrono::steady_clock::duration timeout_;
    // Between a failed accept and the next; Stop counts a new generation.
    boost::asio::steady_timer pause_;
    std::uint64_t generation_ = 0;
    unsigned accept_failures_ = 0;
};

} // namespace qor::protocol::network::tcp
