// Client: follows a stream of server-sent events over plain HTTP/1.1 from a
// numeric IPv4 or IPv6 address, on the caller's io_context.
//
// Connect sends one GET and then reads the response body for as long as the
// stream lasts, whatever the status and whether or not it is chunked. The
// body is cut into events by blank lines (LF, CRLF and CR line ends alike);
// comment lines are dropped, a block of comments only is no event, and each
// other block is parsed with ServerSentEvent::FromBuffer and handed to the
// event callback. A long stream has no total limit, but one event is
// limited to `eventLimit` bytes.
//
// Every failure reaches the error callback as text, once, and ends the
// stream: a failed connect, write or read (also Disconnect's abort of the
// pending read), a block that FromBuffer refuses ("Invalid data"), an event
// over the limit, or an exception from the event callback (the last three
// also disconnect), or a connect and response header that took longer than
// `timeout` ("A timeout has occurred", also disconnects; a quiet stream after
// the header is allowed; a time-out beyond the clock's range never fires).
// The end of the body ends the stream without a report. There is no name
// resolution, TLS or reconnection.
//
// No lock: run the context on one thread, or keep Connect and Disconnect from
// running beside the client's handlers, in which both callbacks run.
// Destroying the handle does not stop the stream: call Disconnect first.
#pragma once

#include "qor/protocol/Export.h"
#include "qor/protocol/network/http/ServerSentEvent.h"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>

namespace qor::protocol::network::http::sse {

class QOR_PROTOCOL_API Client {
public:
    class Impl;

    static constexpr std::size_t DefaultEventLimit = 8u << 20;
    static constexpr std::chrono::seconds DefaultTimeout{30};

    // Does nothing on the network yet; either callback may be empty.
    Client(boost::asio::io_context& context, std::function<void(ServerSentEvent)> onEvent,
           std::function<void(std::string const& message)> onError, std::size_t eventLimit = DefaultEventLimit,
           std::chrono::seconds timeout = DefaultTimeout);
    Client(Client const&) = delete;
    Client& operator=(Client const&) = delete;
    ~Client();

    // Connects to address:port and asks for `target`. The future becomes ready
    // once the connect has completed, also when it failed (the error callback
    // has the reason then, and a std::exception from it is the future's).
    // Throws boost::system::system_error for an address that is not numeric,
    // and std::future_error when called a second time.
    std::future<void> Connect(std::string const& address, unsigned short port, std::string const& target);
    // Closes the connection; a pending read reports its abort. Throws
    // boost::system::system_error when the close fails.
    void Disconnect();

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace qor::protocol::network::http::sse
