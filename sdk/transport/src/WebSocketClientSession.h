// WebSocketClientSession: the running client connection behind
// AsyncWebSocketClient, with its set-up and Digest login.
//
// Everything that touches the stream runs on the session's strand, on the
// thread that runs its io_context. Read callbacks and the hop of the closing
// notification run on the callback scheduler's own thread. Pending
// operations hold the session (shared_from_this); read hand-offs and the
// control-frame callback hold only a weak reference.
//
// Received messages wait in an inbox that the callback thread empties a
// batch at a time, so a stream of messages costs one hand-off per batch
// rather than one wake-up each. Messages read before a read callback is
// installed wait there for it. While the inbox holds more than the receive
// backlog limit the session stops reading, so a fast recorder is slowed by
// TCP instead of the process growing without bound; nothing is dropped.
// Buffers the callback leaves in place (or hands back) are reused for later
// reads.
#pragma once

#include <halvoran/application/core/BoundedBlockingQueue.h>
#include <halvoran/application/core/IWebSocket.h>
#include <halvoran/application/core/IWebSocketSession.h>
#include <halvoran/application/core/QzManualEventGroup.h>

#include <scheduler/DetachedScheduler.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

enum DoCloseShutdownType : int { Graceful = 0, Immediate = 1 };

class WebSocketClientSession : public std::enable_shared_from_this<WebSocketClientSession>, public IWebSocketSession {
public:
    class WebSocketSetup;
    class WebSocketAuthenticator;

    WebSocketClientSession(boost::asio::io_context& context, std::string const& host, std::string const& port,
                           std::string const& target, std::string const& userName, std::string const& password,
                           std::string const& creatorName, std::shared_ptr<ClosingSignal> closingSignal,
                           WebSocketType type, std::chrono::nanoseconds keepAliveInterval,
                           std::chrono::nanoseconds closeTimeout, std::size_t receiveBacklogLimit);
    ~WebSocketClientSession() override;

    std::string const& WebSocketSessionId() const override { return m_sessionId; }
    std::shared_ptr<ClosingSignal> OnClosing() override { return m_closingSignal; }
    void SetOnReadCallback(ReadCallback&& callback) override;
    void AsyncWrite(std::shared_ptr<IWebSocketResponse> message, int timeoutMs) override;
    void Close() override;
    void AsyncClose() override;
    std::string SessionUsername() const override { return m_userName; }

    // Starts the read loop and the keep-alive on the strand.
    void Run();

private:
    void Read();
    void OnRead(boost::system::error_code const& error);
    // Puts the message just read into the inbox; false when reading must
    // pause until the callback catches up.
    bool Accept();
    // Callback thread: hands the inbox to the read callback, batch by batch.
    void Deliver();
    void PostDeliver();
    void WakeDelivery();
    bool ReadPaused();
    void OnActivity();
    void OnControlFrame();
    void OnTimer(boost::system::error_code const& error);
    void OnPing(boost::system::error_code const& error);
    void DoWrite();
    void OnWrite(boost::system::error_code const& error, std::size_t size);
    void DoClose(std::string const& reason, DoCloseShutdownType kind);
    void DoClose_AsyncClose(std::string const& reason);
    void CloseAll(std::string const& reason);
    void NotifyClosed(std::string const& reason);
    void StartTimerWait();

    std::string m_sessionId;
    std::string m_userName;
    std::string m_creatorName;
    Strand m_strand;
    std::shared_ptr<IWebSocket> m_socket;
    boost::beast::flat_buffer m_readBuffer;
    bool m_writeInFlight = false;
    BoundedBlockingQueue<std::shared_ptr<IWebSocketResponse>> m_writeQueue;
    std::shared_ptr<IWebSocketResponse> m_currentMessage;
    std::int32_t m_pingState = 0;
    std::chrono::nanoseconds m_keepAliveInterval;
    std::chrono::nanoseconds m_closeTimeout;
    boost::asio::steady_timer m_timer;
    // The inbox and what goes with it, shared by the I/O and callback threads.
    std::mutex m_inboxMutex;
    std::shared_ptr<ReadCallback const> m_readCallback;
    std::vector<boost::beast::flat_buffer> m_inbox;
    std::vector<boost::beast::flat_buffer> m_spareBuffers;
    std::size_t m_backlogBytes = 0; // read and not yet handed to the callback
    std::size_t m_backlogLimit;
    bool m_delivering = false; // a delivery task is queued or running
    bool m_readPaused = false; // the read loop waits for the backlog to shrink
    // Keep-alive: the last received message, write or control frame.
    std::chrono::steady_clock::time_point m_lastActivity;
    std::atomic<bool> m_closing{false};
    bool m_closed = false;
    scheduler::detached_scheduler m_callbackScheduler;
    QzManualEventGroup m_closedEvent;
    std::shared_ptr<ClosingSignal> m_closingSignal;
};

class WebSocketClientSession::WebSocketSetup : public std::enable_shared_from_this<WebSocketSetup> {
public:
    WebSocketSetup(boost::asio::io_context& context, std::string host, std::string port, std::string target,
                   std::string userName, std::string password, WebSocketType type);

    // The ready stream, or the exception of the failing step; gives up
    // after `wait`.
    static std::shared_ptr<IWebSocket> CreateWebSocket(boost::asio::io_context& context, std::string const& host,
                                                       std::string const& port, std::string const& target,
                                                       std::string const& userName, std::string const& password,
                                                       WebSocketType type, std::chrono::nanoseconds wait);

    void InitialiseAsyncSocketSetup();
    std::shared_ptr<IWebSocket> GetSocket(std::chrono::nanoseconds wait);

private:
    friend class WebSocketAuthenticator;

    void Resolve();
    void OnResolveComplete(boost::system::error_code const& error,
                           boost::asio::ip::tcp::resolver::results_type results);
    void Connect(boost::asio::ip::tcp::resolver::results_type const& results);
    void OnConnectComplete(boost::system::error_code const& error);
    void SSLHandshake();
    void OnSSLHandshakeComplete(boost::system::error_code const& error);
    void Handshake();
    void OnHandshakeComplete(boost::system::error_code const& error);
    void Validate();
    void OnValidateComplete(bool ok);
    void CloseWebSocketStream(std::function<void()> callback);
    void CloseUnderlyingSocket();
    void Fail(std::exception_ptr error);

    Strand m_strand;
    std::shared_ptr<IWebSocket> m_socket;
    boost::asio::steady_timer m_closeGuard;
    boost::asio::ip::tcp::resolver m_resolver;
    std::string m_host;
    std::string m_port;
    std::string m_target;
    std::string m_userName;
    std::string m_password;
    std::atomic<bool> m_abandoned{false};
    std::exception_ptr m_error;
    QzManualEventGroup m_done;
};

class WebSocketClientSession::WebSocketAuthenticator : public std::enable_shared_from_this<WebSocketAuthenticator> {
public:
    WebSocketAuthenticator(std::shared_ptr<WebSocketSetup> setup, std::shared_ptr<IWebSocket> socket, Strand& strand,
                           std::string userName, std::string password, std::string uri,
                           std::function<void(bool)> completion);

    void InitialiseAuthentication();

private:
    using Buffer = std::shared_ptr<boost::beast::flat_buffer>;

    void ReadDigest();
    void OnReadDigestComplete(boost::system::error_code const& error, std::size_t bytes, Buffer buffer);
    void WriteDigestResponse(Buffer buffer, std::string const& answer);
    void OnWriteDigestResponseComplete(boost::system::error_code const& error, Buffer buffer);
    void ReadResult(Buffer buffer);
    void OnReadResultComplete(boost::system::error_code const& error, Buffer buffer);
    void Complete(bool ok);

    std::shared_ptr<WebSocketSetup> m_setup;
    std::shared_ptr<IWebSocket> m_socket;
    Strand& m_strand;
    std::string m_userName;
    std::string m_password;
    std::string m_uri;
    std::function<void(bool)> m_completion;
};

} // namespace Halvoran::Application::Core
