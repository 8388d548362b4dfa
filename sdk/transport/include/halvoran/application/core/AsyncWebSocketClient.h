// AsyncWebSocketClient: one client WebSocket connection to the recorder,
// connected, upgraded and logged in by Create.
//
// Create blocks its caller for the set-up, at most the close timeout; the
// caller's io_context must be run by another thread meanwhile and must
// outlive the client. Received messages reach the read callback on the
// session's own callback thread, in arrival order; writes may come from any
// thread. The destructor closes gracefully, blocking up to the close
// timeout.
//
// Received messages that wait for the callback thread are bounded by the
// receive backlog limit (bytes, kDefaultReceiveBacklogLimit unless given):
// past it the session stops reading from the socket until the callback has
// caught up, so a fast sender is slowed down by TCP and nothing is dropped.
// One message larger than the limit is still read and delivered whole.
#pragma once

#include <halvoran/application/core/IWebSocketSession.h>
#include <halvoran/application/core/WebSocketClientExceptions.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace Halvoran::Application::Core {

class WebSocketClientSession;

class AsyncWebSocketClient : public IWebSocketSession {
public:
    static constexpr std::size_t kDefaultReceiveBacklogLimit = 16 * 1024 * 1024;

    // Throws WebSocketClientConnectionException, WebSocketClientSSLException
    // or WebSocketClientAuthenticationException when the set-up fails. An
    // empty close timeout takes the keep-alive interval.
    static std::shared_ptr<AsyncWebSocketClient> Create(boost::asio::io_context& context, std::string const& host,
                                                        std::string const& port, std::string const& target,
                                                        std::string const& userName, std::string const& password,
                                                        std::string const& creatorName, WebSocketType type,
                                                        std::chrono::nanoseconds keepAliveInterval,
                                                        std::optional<std::chrono::nanoseconds> closeTimeout,
                                                        std::size_t receiveBacklogLimit = kDefaultReceiveBacklogLimit);

    ~AsyncWebSocketClient() override;
    AsyncWebSocketClient(AsyncWebSocketClient const&) = delete;
    AsyncWebSocketClient& operator=(AsyncWebSocketClient const&) = delete;

    std::string const& WebSocketSessionId() const override;
    std::shared_ptr<ClosingSignal> OnClosing() override;
    void SetOnReadCallback(ReadCallback&& callback) override;
    void AsyncWrite(std::shared_ptr<IWebSocketResponse> message, int timeoutMs) override;
    void Close() override;
    void AsyncClose() override;
    std::string SessionUsername() const override;

private:
    AsyncWebSocketClient() = default;

    std::shared_ptr<ClosingSignal> m_closingSignal;
    std::shared_ptr<WebSocketClientSession> m_session;
    std::string m_sessionId;
};

} // namespace Halvoran::Application::Core
