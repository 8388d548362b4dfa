// Websocket<T>: a WebSocket client over TCP or TLS for a class T that derives
// from Websocket<T> and std::enable_shared_from_this<T> and receives the
// connection's events through the virtual operations.
//
// Connect resolves, connects, performs the TLS handshake (the server name is
// sent, and the peer's chain and host name are verified unless
// ssl::Flags::NoVerifyPeer is set) and upgrades with the caller's request
// fields: a caller's Host or User-Agent replaces the library's, other fields
// are added. After OnConnect the class calls Read once; every message read
// (empty ones too) reaches OnRead and re-arms the read. Written buffers go out
// one at a time and in order, as text messages or, after SetBinary(true), as
// binary ones. Resolving, connecting, the TLS handshake and each write are
// limited to 15 seconds; the WebSocket handshake to 30.
//
// The first failure of most kinds is reported through OnError and makes the
// object inactive (a failed TCP connect and a time-out are reported without
// that). Close sends the normal close code on an upgraded connection and
// drops one that is still being set up; a time-out drops the connection, so
// nothing that hangs keeps it. A closing handshake, also the one that a
// protocol violation of the peer starts, waits at most the close time-out
// (15 seconds unless given) for the peer to answer and to close its side;
// a violation is then reported by its cause. An inactive object reads,
// writes and closes nothing, and what Close or a time-out aborted stays
// unreported; a new connection needs a new object.
//
// No thread of its own: every step runs on one strand of the context, so any
// number of threads may run it and call Connect, Read, Write, Close,
// SetTimeout and SetBinary. Every pending operation holds a strong
// reference: T must be owned by a std::shared_ptr.
#pragma once

#include "qor/protocol/network/detail/SteadyDuration.h"
#include "qor/protocol/network/ssl/Flags.h"
#include "qor/protocol/network/ssl/Method.h"

#include <qor/container/Buffer.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/core/rate_policy.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace qor::protocol::network::http {

namespace detail {

// Beast's unlimited rate policy under a name of this namespace, so that
// argument lookup finds the bounded teardowns below for the streams of
// Websocket<T>. It carries the stream's close time-out to them, already in
// the steady clock's units: converting it at each use could overflow.
class BoundedTeardown {
public:
    std::chrono::steady_clock::duration limit{std::chrono::seconds(15)};

private:
    friend class boost::beast::rate_policy_access;
    static constexpr std::size_t All = (std::numeric_limits<std::size_t>::max)();
    std::size_t available_read_bytes() const noexcept { return All; }
    std::size_t available_write_bytes() const noexcept { return All; }
    void transfer_read_bytes(std::size_t) const noexcept {}
    void transfer_write_bytes(std::size_t) const noexcept {}
    void on_timer() const noexcept {}
};

template <typename Executor>
using TcpStream = boost::beast::basic_stream<boost::asio::ip::tcp, Executor, BoundedTeardown>;

// Beast's teardown (after a close frame, also the one it sends on a protocol
// violation) waits for the peer to close its side, however long that takes.
// This runs `teardown` for at most `limit`, then drops the connection, and
// always completes with success: the operation that closed then reports
// why it closed, not how the teardown ended.
template <typename Socket, typename Teardown, typename Handler>
void TeardownWithin(Socket& socket, std::chrono::steady_clock::duration limit, Teardown teardown, Handler&& handler)
{
    auto const done = std::make_shared<bool>(false);
    auto const timer = std::make_shared<boost::asio::steady_timer>(socket.get_executor(), limit);
    // While the teardown is pending, the operation that holds the socket's
    // owner is too: the socket is alive whenever `done` is false.
    timer->async_wait([done, &socket](boost::system::error_code const& error) {
        boost::system::error_code ignored;
        if (!error && !*done)
            socket.close(ignored);
    });
    teardown([done, timer, handler = std::forward<Handler>(handler)](boost::system::error_code const&) mutable {
        *done = true;
        timer->cancel();
        std::move(handler)(boost::system::error_code{});
    });
}

template <typename Executor, typename Handler>
void async_teardown(boost::beast::role_type role, TcpStream<Executor>& stream, Handler&& handler)
{
    auto& socket = stream.socket();
    TeardownWithin(socket, stream.rate_policy().limit, [role, &socket](auto&& done) {
        using boost::beast::websocket::async_teardown;
        async_teardown(role, socket, std::forward<decltype(done)>(done));
    }, std::forward<Handler>(handler));
}

template <typename Executor, typename Handler>
void async_teardown(boost::beast::role_type role, boost::beast::ssl_stream<TcpStream<Executor>>& stream,
                    Handler&& handler)
{
    auto& lowest = boost::beast::get_lowest_layer(stream);
    TeardownWithin(lowest.socket(), lowest.rate_policy().limit, [role, &stream](auto&& done) {
        boost::beast::async_teardown(role, stream, std::forward<decltype(done)>(done));
    }, std::forward<Handler>(handler));
}

} // namespace detail

template <typename T>
class Websocket {
public:
    using FlagSet = qor::type::Flags<ssl::Flags, int, 64>;
    using Headers = std::map<std::string, std::string>;

    static constexpr std::chrono::seconds OperationTimeout{15};
    static constexpr std::chrono::seconds HandshakeTimeout{30};
    static constexpr std::chrono::seconds CloseTimeout{15};

    // With UseTls, builds the TLS context for `method` with the system's
    // verify paths and root certificate directory; throws what that throws.
    // `closeTimeout` bounds a closing handshake and the teardown after it.
    // One beyond the steady clock's range (some 292 years, such as
    // milliseconds::max()) saturates at the clock's longest duration, which
    // sets no limit of its own: the peer's answer is then awaited as long as
    // the handshake time-out allows (HandshakeTimeout, or SetTimeout's), and
    // the peer's end of the connection without limit. Zero or a negative
    // limit waits for nothing: the connection is dropped at once.
    Websocket(boost::asio::io_context& context, FlagSet flags, ssl::Method method,
              std::chrono::milliseconds closeTimeout = CloseTimeout);
    Websocket(Websocket const&) = delete;
    Websocket& operator=(Websocket const&) = delete;
    virtual ~Websocket() = default;

    // Once, after the WebSocket handshake.
    virtual void OnConnect() = 0;
    // Every reported failure; does nothing unless overridden.
    virtual void OnError(std::string const& error);
    // Every message read, with exactly its bytes.
    virtual void OnRead(std::shared_ptr<qor::container::Buffer> message) = 0;
    // After each queued message has been written.
    virtual void OnWrite() = 0;

    void Connect(std::string host, unsigned short port, std::string target, Headers headers);
    void Read();
    void Write(std::shared_ptr<qor::container::Buffer> buffer);
    void Close();
    // Handshake and idle time-out, with keep-alive pings; the WebSocket
    // handshake sets its own 30-second limit when it starts, and a closing
    // handshake waits no longer than the close time-out. A limit beyond the
    // clock's range means none.
    template <typename Duration>
    void SetTimeout(Duration const& timeout);
    // Whether later writes go out as binary messages (text by default).
    void SetBinary(bool binary);

protected:
    void Resolve(std::string const& host, unsigned short port, std::string const& target, Headers const& headers);
    void OnResolve(boost::system::error_code const& error, boost::asio::ip::tcp::resolver::results_type results,
                   std::string const& host, unsigned short port, std::string const& target, Headers const& headers);
    void OnSslHandshake(boost::system::error_code const& error, std::string const& host, unsigned short port,
                        std::string const& target, Headers const& headers);
    void Handshake(std::string const& host, unsigned short port, std::string const& target, Headers const& headers);
    void OnHandshake(boost::system::error_code const& error);
    // Delivers the message read; returns whether to read the next one.
    bool HandleRead(boost::system::error_code const& error, std::size_t bytes);
    void HandleWrite(boost::system::error_code const& error, std::size_t bytes);
    void HandleClose(boost::system::error_code const& error);
    void StartTimeout();

private:
    // Every I/O object names the strand's own type: a type-erased executor
    // would be copied and destroyed on each step of every read.
    using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;
    using TcpStream = detail::TcpStream<Strand>;
    using PlainStream = boost::beast::websocket::stream<TcpStream>;
    using TlsStream = boost::beast::websocket::stream<boost::beast::ssl_stream<TcpStream>>;

    std::shared_ptr<T> Self() { return static_cast<T*>(this)->shared_from_this(); }
    // The read's handler carries `self` on to the next read.
    void StartRead(std::shared_ptr<T> self);
    // Closes gracefully, or drops the connection when `drop` is set or it is
    // not upgraded yet.
    void Shutdown(bool drop);
    void ConnectStep(std::string const& host, unsigned short port, std::string const& target, Headers const& headers);
    void OnTcpConnect(boost::system::error_code const& error, std::string const& host, unsigned short port,
                      std::string const& target, Headers const& headers);
    void WriteFront();
    void CancelTimeout();
    void ReportOnce(std::string const& error);

    // The executor of every step: Beast's stream wants all of its operations
    // on one strand.
    Strand strand_;
    FlagSet flags_;
    std::optional<boost::asio::ssl::context> tls_context_;
    std::variant<PlainStream, TlsStream> stream_;
    // Messages are read into one buffer that is reused, so that each one's
    // Buffer is allocated once, at its final size. One that grew past
    // RetainedReadCapacity is given back after its message.
    static constexpr std::size_t RetainedReadCapacity = 64 * 1024;
    boost::beast::flat_buffer read_buffer_;
    std::deque<std::shared_ptr<qor::container::Buffer>> write_queue_;
    bool active_ = true;
    bool binary_ = false;
    boost::asio::basic_waitable_timer<std::chrono::steady_clock, boost::asio::wait_traits<std::chrono::steady_clock>,
                                      Strand>
        timer_;
    std::uint64_t timer_generation_ = 0;
    boost::asio::ip::basic_resolver<boost::asio::ip::tcp, Strand> resolver_;
};

} // namespace qor::protocol::network::http

#include "qor/protocol/network/http/impl/Websocket.ipp"
