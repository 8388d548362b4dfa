// What the SDK sees of one client WebSocket connection: the session, one
// outgoing message, the stream kind. A session moves whole binary messages
// and knows nothing of the frames inside them.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/signals2/signal.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

class IWebSocketResponse {
public:
    virtual ~IWebSocketResponse() = default;
    // Written in order as ONE binary message; valid while the object lives.
    // The session holds the object until the write has completed or the
    // message was dropped, so its destruction tells its creator it is done.
    virtual std::vector<boost::asio::const_buffer> const& Buffers() const = 0;
};

// Arguments: session id, reason.
using ClosingSignal = boost::signals2::signal<void(std::string const&, std::string const&)>;

class IWebSocketSession {
public:
    using ReadCallback =
        std::function<void(std::shared_ptr<IWebSocketSession>, boost::beast::basic_flat_buffer<std::allocator<char>>&&)>;

    virtual ~IWebSocketSession() = default;
    virtual std::string const& WebSocketSessionId() const = 0;
    // Emitted once when the connection has ended, with the reason.
    virtual std::shared_ptr<ClosingSignal> OnClosing() = 0;
    virtual void SetOnReadCallback(ReadCallback&& callback) = 0;
    // Queues one message, waiting at most timeoutMs for room.
    virtual void AsyncWrite(std::shared_ptr<IWebSocketResponse> message, int timeoutMs) = 0;
    // Graceful close that waits for its end, up to the close timeout.
    virtual void Close() = 0;
    virtual void AsyncClose() = 0;
    virtual std::string SessionUsername() const = 0;
};

// 1 selects the TLS stream; every other value the plain one.
using WebSocketType = int;

} // namespace Halvoran::Application::Core
