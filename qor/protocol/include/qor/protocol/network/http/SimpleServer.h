// SimpleServer: an HTTP/1.1 server on the caller's io_context that hands
// each request to the handler registered for its exact target.
//
// The key of a request is its target without the leading slash ("/status"
// is served by the handler of "status"; the query is part of the key; the
// method plays no part); a target that does not start with a slash matches
// no handler. A target without a handler is answered 400 with a text/html
// body naming the resource, HTML-escaped. A handler that throws is
// answered 500 (unless it already answered) and the server goes on.
// Requests are bounded by Beast's parser (header 8 KiB, body 1 MiB); a
// request not complete within the time-out closes its connection, and so
// does an answer whose writing makes no progress for the time-out (a peer
// that does not read). Closed connections leave the server's list.
//
// No thread or TLS of its own. Any number of threads may run the context:
// the steps of each connection run on a strand of their own. The handler
// map's mutex is held while a handler runs, so handlers of one server run
// one at a time and must not call AddHandler. Listen, GetPort and Stop may
// be called from any thread at any time, also from a handler or the accept
// predicate, while peers connect: a Stop ends the accepting of the Listen
// before it, so a Listen after it has a single accept loop. The accept
// predicate runs without a lock on the thread of each Listen and, after each
// accept, on a thread of the context: it may run on several threads at once
// and must be safe for that. The server must be owned by a std::shared_ptr
// before Listen. A failed accept (out of descriptors or memory) is logged
// and accepting resumes after a short pause; only Stop ends it.
#pragma once

#include "qor/protocol/Export.h"
#include "qor/protocol/network/http/Connection.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/core/detail/string_view.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace qor::protocol::network::http {

class QOR_PROTOCOL_API SimpleServer : public std::enable_shared_from_this<SimpleServer> {
public:
    using Handler = std::function<void(server::Request, std::shared_ptr<Connection>)>;
    using AcceptPredicate = std::function<bool()>;

    // Each request must be complete within `timeout`, and each write of an
    // answer must make progress within it.
    SimpleServer(boost::asio::io_context& context, AcceptPredicate accept,
                 std::chrono::steady_clock::duration timeout = Connection::DefaultReadTimeout);
    SimpleServer(SimpleServer const&) = delete;
    SimpleServer& operator=(SimpleServer const&) = delete;
    ~SimpleServer();

    // Registers `handler` for `path` unless the path has one already.
    void AddHandler(boost::core::string_view path, Handler handler);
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
    server::Response Response404(server::Request request) const;

private:
    // Under mutex_.
    void StartAccept();
    void PauseAccepting();
    // An accept unless a Stop came after `generation`.
    void Accept(std::uint64_t generation);
    void OnAccept(std::uint64_t generation, boost::system::error_code const& error, Connection::Socket socket);
    void Dispatch(server::Request const& request, std::shared_ptr<Connection> const& connection);
    void Forget(Connection const* connection);

    boost::asio::io_context& context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::vector<std::shared_ptr<Connection>> connections_;
    std::map<std::string, Handler, std::less<>> handlers_;
    // Guards the acceptor, the connection list, the pause, the generation and
    // the failure count: Listen, Stop and the accept completions may run on
    // several threads at once. Never held while a handler runs.
    mutable std::mutex mutex_;
    // Guards the handler map, held while a handler runs.
    std::mutex handler_mutex_;
    AcceptPredicate accept_;
    std::chrono::steady_clock::duration timeout_;
    // Between a failed accept and the next; Stop counts a new generation.
    boost::asio::steady_timer pause_;
    std::uint64_t generation_ = 0;
    unsigned accept_failures_ = 0;
};

} // namespace qor::protocol::network::http
