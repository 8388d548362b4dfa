// Connection: one accepted connection of tcp::SimpleServer, which carries
// exactly one request and its answer. See SimpleServer.h.
//
// Every step of the connection (read, time-out, write, close) runs on the
// socket's executor, which must be a strand when several threads run the
// context: SimpleServer accepts each socket on a strand of its own.
#pragma once

#include "qor/protocol/Export.h"

#include <qor/container/Buffer.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace qor::protocol::network::tcp {

class QOR_PROTOCOL_API Connection : public std::enable_shared_from_this<Connection> {
public:
    // Receives the request's bytes (1 to 1,024) and returns the answer; an
    // empty or null answer writes nothing.
    using Handler = std::function<std::shared_ptr<qor::container::Buffer>(std::shared_ptr<qor::container::Buffer>)>;
    using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, boost::asio::any_io_executor>;

    static constexpr std::size_t RequestLimit = 1024;
    static constexpr std::chrono::seconds DefaultReadTimeout{30};

    using ClosedNotice = std::function<void(Connection const&)>;

    // A request not complete within `timeout` of the read's start closes the
    // connection unanswered, and so does a write of the answer that makes no
    // progress for `timeout`; a close during the answer resets the
    // connection. From the answer's first write on, the connection drops what
    // the peer still sends; after the answer it ends its sending side and
    // closes once the peer ends too, or `timeout` has passed. `onClosed` runs
    // once the socket has been closed.
    Connection(Socket socket, Handler handler, std::chrono::steady_clock::duration timeout = DefaultReadTimeout,
               ClosedNotice onClosed = {});
    Connection(Connection const&) = delete;
    Connection& operator=(Connection const&) = delete;

    void Start();
    void Read();
    void Write(std::shared_ptr<qor::container::Buffer> answer);
    // Closes the socket in a task posted to the connection's strand; any
    // thread may call it.
    void Stop();

private:
    void Arm();
    void WriteSome();
    void End();
    void Drain();
    void Close();

    Socket socket_;
    std::shared_ptr<qor::container::Buffer> read_buffer_;
    Handler handler_;
    // The answer being written and how much of it has gone.
    std::shared_ptr<qor::container::Buffer> answer_;
    std::size_t written_ = 0;
    std::chrono::steady_clock::duration timeout_;
    boost::asio::steady_timer timer_;
    // Started and completed steps; tells the time-out which step it guards.
    std::uint64_t steps_ = 0;
    // Whether the answer has gone, and whether the peer ended its sending
    // side while it went.
    bool answered_ = false;
    bool peer_ended_ = false;
    ClosedNotice on_closed_;
};

} // namespace qor::protocol::network::tcp
