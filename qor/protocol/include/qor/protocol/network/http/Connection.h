// Connection: one accepted connection of http::SimpleServer. It reads
// requests one after the other, hands each to the server's dispatch and
// writes the answer that the handler gives, then reads the next request.
//
// A handler answers each request exactly once, with WriteResponse or
// WriteRawResponse, before it returns or later from any thread. The
// connection adds nothing to the answer. It closes after the answer when the
// request did not ask to keep the connection (HTTP/1.0 without keep-alive,
// or Connection: close), on any read or write error, when a request is not
// complete within the time-out (idle or slow peers), when a write of the
// answer makes no progress for the time-out (a peer that does not read), and
// on Stop.
//
// Every step of the connection (read, time-out, write, close) runs on the
// socket's executor, which must be a strand when several threads run the
// context: SimpleServer accepts each socket on a strand of its own.
#pragma once

#include "qor/protocol/Export.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/dynamic_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/string_body.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qor::protocol::network::http {

namespace server {
using Request = boost::beast::http::request<boost::beast::http::dynamic_body>;
using Response = boost::beast::http::response<boost::beast::http::string_body>;
} // namespace server

class QOR_PROTOCOL_API Connection : public std::enable_shared_from_this<Connection> {
public:
    using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, boost::asio::any_io_executor>;
    using Dispatch = std::function<void(server::Request const&, std::shared_ptr<Connection>)>;
    using ClosedNotice = std::function<void(Connection const&)>;

    static constexpr std::chrono::seconds DefaultReadTimeout{30};

    // `timeout` bounds the read of each request and each write without
    // progress. `onClosed` runs once the socket has been closed.
    Connection(Socket socket, std::chrono::steady_clock::duration timeout = DefaultReadTimeout,
               ClosedNotice onClosed = {});
    Connection(Connection const&) = delete;
    Connection& operator=(Connection const&) = delete;

    void SetHandler(Dispatch dispatch);
    void Start();
    void ReadRequest();
    void ProcessRequest();
    // For handlers: the answer to the current request.
    void WriteResponse(server::Response response);
    // For handlers: a complete HTTP response written byte for byte.
    void WriteRawResponse(std::string text);
    void OnWrite(boost::system::error_code const& error, std::size_t bytes);
    // Closes the socket in a task posted to the connection's strand; any
    // thread may call it.
    void Stop();

    // Whether the current request has been answered.
    bool Answered() const noexcept { return answered_; }

private:
    void Arm();
    void WriteSome();
    void Close();

    Socket socket_;
    boost::beast::flat_buffer read_buffer_{8192};
    server::Request request_;
    server::Response response_;
    // The answer being written: response_ through its serializer, or the
    // raw text from its written part on.
    std::optional<boost::beast::http::serializer<false, boost::beast::http::string_body>> serializer_;
    std::string raw_response_;
    std::size_t raw_written_ = 0;
    Dispatch dispatch_;
    bool close_ = false;
    std::chrono::steady_clock::duration timeout_;
    boost::asio::steady_timer timer_;
    // Started and completed steps; tells the time-out which step it guards.
    std::uint64_t steps_ = 0;
    std::atomic<bool> answered_{false};
    ClosedNotice on_closed_;
};

} // namespace qor::protocol::network::http
