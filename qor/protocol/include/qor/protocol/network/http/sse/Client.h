// sse::Client: follows a stream of server-sent events over plain HTTP/1.1
// from a numeric IPv4 or IPv6 address, on the caller's io_context.
//
// It sends one GET for the target, reads the response header (at most 8 KiB;
// the status is not examined) and then the body for as long as the stream
// lasts, with no limit on its total size. The body, chunked or not, is read
// as the event-stream standard has it: lines end at CR LF, LF or CR, a blank
// line ends an event, comment lines (":") are skipped, data lines are joined
// with LF. Each event reaches the event callback as a ServerSentEvent; one
// event may hold at most MaxEventSize bytes. Every failure reaches the error
// callback as text; the end of the body ends the stream without a report.
// A failed event (too large, or an event callback that throws) is reported
// and disconnects. There is no TLS, name resolution, timer or reconnection.
//
// No lock and no strand: run the context on one thread, or keep Connect,
// Disconnect and the callbacks apart otherwise. Destroying the handle does
// not end the stream: call Disconnect first.
#pragma once

#include "qor/protocol/Export.h"
#include "qor/protocol/network/http/ServerSentEvent.h"

#include <boost/asio/io_context.hpp>

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <string>

namespace qor::protocol::network::http::sse {

class QOR_PROTOCOL_API Client {
public:
    class Impl;

    static constexpr std::size_t MaxEventSize = 1 << 20;

    Client(boost::asio::io_context& context, std::function<void(ServerSentEvent)> onEvent,
           std::function<void(std::string const& message)> onError);
    Client(Client const&) = delete;
    Client& operator=(Client const&) = delete;
    ~Client();

    // Connects to address:port and asks for `target`; the future is ready
    // once the connection has been made or has failed (the failure goes to
    // the error callback). Throws boost::system::system_error for an address
    // that is not numeric, std::future_error when called a second time.
    std::future<void> Connect(std::string const& address, unsigned short port, std::string const& target);
    // Closes the connection; the pending read reports operation_aborted.
    // Throws boost::system::system_error when the close fails.
    void Disconnect();

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace qor::protocol::network::http::sse
