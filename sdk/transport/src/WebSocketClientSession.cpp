/*
 * Runs one client WebSocket connection. A read loop on the strand moves each received message into
 * an inbox guarded by a mutex, and a callback-scheduler thread empties that inbox in batches into
 * the installed read callback. A keep-alive timer pings after a quiet interval and closes the
 * session if the silence continues. Writes leave a queue one at a time. Reading pauses when
 * backlog bytes reach the limit, and Deliver posts Read back to the strand once they drop below
 * it. Closing runs DoClose, then AsyncClose or a one-second guard, then CloseAll, then
 * NotifyClosed; AsyncWebSocketClient creates, starts and finally closes one session.
 */
#include "WebSocketClientSession.h"

#include <halvoran/application/core/AsyncWebSocketClient.h>
#include <halvoran/application/core/LogRecord.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <utility>
#include <limits>

namespace Halvoran::Application::Core {

namespace {

// Spare buffers larger than this are not kept, and a fresh read buffer reserves at most this much.
constexpr std::size_t kReadReserveLimit = 1024 * 1024;
// Delivered buffers kept for later reads; enough for a batch to reuse.
constexpr std::size_t kSpareBufferCount = 32;
// An idle callback thread is woken at once for this much; less waits for
// the read loop to run out of messages at hand.
constexpr std::size_t kBatchMessages = 32;
// Byte counterpart of kBatchMessages: a backlog of 256 KiB also wakes the callback thread at once.
constexpr std::size_t kBatchBytes = 256 * 1024;

// Truncates to whole milliseconds for the event wait, so 1.9 ms becomes 1. A negative wait becomes
// 0, and anything past the int32 range is clamped to its maximum.
std::int32_t ToMilliseconds(std::chrono::nanoseconds wait)
{
    auto const ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// The socket is connected and logged in inside the initialiser list, so a failing step throws out
// of construction; closeTimeout also bounds that wait. m_sessionId is declared first, so it is
// already set when the write queue's name uses it.
WebSocketClientSession::WebSocketClientSession(boost::asio::io_context& context, std::string const& host,
                                               std::string const& port, std::string const& target,
                                               std::string const& userName, std::string const& password,
                                               std::string const& creatorName,
                                               std::shared_ptr<ClosingSignal> closingSignal, WebSocketType type,
                                               std::chrono::nanoseconds keepAliveInterval,
                                               std::chrono::nanoseconds closeTimeout,
                                               std::size_t receiveBacklogLimit)
    : m_sessionId(boost::uuids::to_string(boost::uuids::random_generator()())),
      m_userName(userName),
      m_creatorName(creatorName),
      m_strand(boost::asio::make_strand(context)),
      m_socket(WebSocketSetup::CreateWebSocket(context, host, port, target, userName, password, type, closeTimeout)),
      m_writeQueue(5, "WebSocketClientSession - " + m_sessionId),
      m_keepAliveInterval(keepAliveInterval),
      m_closeTimeout(closeTimeout),
      m_timer(context),
      m_backlogLimit(receiveBacklogLimit),
      m_callbackScheduler(context),
      m_closingSignal(std::move(closingSignal))
{
}

WebSocketClientSession::~WebSocketClientSession() { m_closedEvent.Close(); }

void WebSocketClientSession::SetOnReadCallback(ReadCallback&& callback)
{
    // The callback is held as a shared_ptr to const. Deliver copies the pointer under the lock and
    // calls it outside the lock, so a later replacement does not disturb a call in progress.
    auto installed = std::make_shared<ReadCallback const>(std::move(callback));
    {
        std::lock_guard lock(m_inboxMutex);
        m_readCallback = std::move(installed);
    }
    // Messages that arrived before any callback was there are kept for it.
    WakeDelivery();
}

void WebSocketClientSession::Run()
{
    // Create calls this from its own thread, so Run re-posts itself and all set-up touches the
    // socket on the strand.
    if (!m_strand.running_in_this_thread()) {
        boost::asio::post(m_strand, [self = shared_from_this()] { self->Run(); });
        return;
    }
    // The socket stores these callbacks and is owned by the session; weak captures keep them from
    // holding the session alive through it.
    std::weak_ptr<WebSocketClientSession> weak = shared_from_this();
    m_socket->SetControlCallback(m_strand, [weak](boost::beast::websocket::frame_type, boost::string_view) {
        if (auto self = weak.lock()) {
            self->OnControlFrame();
        }
    });
    // The read loop has run out of messages at hand and waits for the
    // network: what it read is handed on now.
    m_socket->SetSocketReadCallback([weak] {
        if (auto self = weak.lock()) {
            self->WakeDelivery();
        }
    });
    // Lets queued bytes leave on close. Not being able to set it costs only
    // that, so the session goes on rather than throwing on the I/O thread.
    boost::system::error_code error;
    m_socket->GetLowestLayer().set_option(boost::asio::socket_base::linger(true, 5), error);
    if (error) {
        TryWriteLogRecord(QZLS_WARN, [&] { return "WebSocketClientSession::Run - set_option: " + error.message(); });
    }
    // With a fresh stamp and an unexpired timer, calling OnTimer directly only starts the first
    // wait.
    m_lastActivity = std::chrono::steady_clock::now();
    m_timer.expires_after(m_keepAliveInterval);
    OnTimer({});
    Read();
}

// Messages already buffered are taken synchronously through Accept, and only then is an async read
// issued. Either path stops once Accept reports a full backlog, and Deliver restarts the loop
// later.
void WebSocketClientSession::Read()
{
    // Messages the stream already holds go to the inbox without a read.
    for (;;) {
        if (m_closing) {
            return;
        }
        m_readBuffer.clear();
        if (!m_socket->TryReadBuffered(m_readBuffer)) {
            break;
        }
        if (!Accept()) {
            return;
        }
    }
    m_socket->AsyncRead(m_strand, m_readBuffer,
                        [self = shared_from_this()](boost::system::error_code const& error, std::size_t) {
                            self->OnRead(error);
                        });
}

void WebSocketClientSession::OnRead(boost::system::error_code const& error)
{
    if (error) {
        // What was read before the failure is handed on ahead of the close.
        WakeDelivery();
        // The stream has already failed, so the close handshake is skipped.
        DoClose("Read Closed", Immediate);
        return;
    }
    // A false from Accept leaves reading stopped until Deliver posts Read again.
    if (Accept()) {
        Read();
    }
}

bool WebSocketClientSession::Accept()
{
    auto const size = m_readBuffer.size();
    OnActivity();
    bool deliverNow = false;
    bool pause = false;
    {
        std::lock_guard lock(m_inboxMutex);
        // Counts bytes read but not yet delivered; Deliver subtracts them only after the callback
        // returns.
        m_backlogBytes += size;
        m_inbox.push_back(std::move(m_readBuffer));
        // Example: with a 1 MiB limit and 900 KiB waiting, a 200 KiB message brings the backlog to
        // 1.1 MiB, so reading pauses.
        pause = m_readPaused = m_backlogBytes >= m_backlogLimit;
        if (m_readCallback && *m_readCallback && !m_delivering) {
            // A full batch, or a read loop that stops here, wakes the
            // callback thread now; otherwise the wake waits for the loop to
            // go to the socket (SetSocketReadCallback).
            deliverNow = pause || m_closing || m_inbox.size() >= kBatchMessages || m_backlogBytes >= kBatchBytes;
            // m_delivering is set only when a wake is actually posted, so at most one Deliver task
            // is queued or running.
            m_delivering = deliverNow;
        }
        // A moved-from flat_buffer has no capacity. If no spare is available, the capacity check
        // below gives it room.
        if (!m_spareBuffers.empty()) {
            m_readBuffer = std::move(m_spareBuffers.back());
            m_spareBuffers.pop_back();
        }
    }
    // Example: after a 3 MiB message, only kReadReserveLimit (1 MiB) is reserved.
    if (m_readBuffer.capacity() == 0) {
        // The next message is likely the size of this one: room for it up
        // front lets the stream read it in one piece rather than in growing
        // chunks.
        m_readBuffer.reserve(std::min(size, kReadReserveLimit));
    }
    if (deliverNow) {
        PostDeliver();
    }
    return !pause;
}

void WebSocketClientSession::WakeDelivery()
{
    {
        std::lock_guard lock(m_inboxMutex);
        // Both the strand and the thread that sets the callback reach this. Claiming m_delivering
        // under the lock keeps them from posting twice.
        if (m_delivering || m_inbox.empty() || !m_readCallback || !*m_readCallback) {
            return;
        }
        m_delivering = true;
    }
    PostDeliver();
}

void WebSocketClientSession::PostDeliver()
{
    // A session destroyed before the task runs receives no delivery.
    m_callbackScheduler.post([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->Deliver();
        }
    });
}

// Repeatedly swaps the whole inbox out under the lock and calls the callback outside it, so
// reading goes on during delivery. It stops by clearing m_delivering under the same lock that
// finds the inbox empty, so a message Accept adds afterwards posts a fresh wake.
void WebSocketClientSession::Deliver()
{
    std::vector<boost::beast::flat_buffer> batch;
    std::shared_ptr<ReadCallback const> callback;
    // The callback takes the session by value for every message. Copies of
    // an alias with a control block of its own stay on this thread, rather
    // than bouncing the session's count between this thread and the I/O
    // thread; the alias still keeps the session alive.
    auto const holder = std::make_shared<std::shared_ptr<WebSocketClientSession>>(shared_from_this());
    std::shared_ptr<IWebSocketSession> const self(holder, this);
    for (;;) {
        {
            std::lock_guard lock(m_inboxMutex);
            if (m_inbox.empty() || !m_readCallback || !*m_readCallback) {
                m_delivering = false;
                return;
            }
            // batch was cleared at the end of the previous round, so the swap hands its capacity
            // back to the inbox.
            batch.swap(m_inbox);
            callback = m_readCallback;
        }
        std::size_t bytes = 0;
        for (auto& buffer : batch) {
            bytes += buffer.size();
            // An exception from the callback is logged, and the rest of the batch is still
            // delivered.
            try {
                (*callback)(self, std::move(buffer));
            } catch (std::exception const& failure) {
                TryWriteLogRecord(QZLS_WARN, [&] {
                    return std::string("Error in read handler for websocket: ") + failure.what();
                });
            }
        }
        bool resume = false;
        {
            std::lock_guard lock(m_inboxMutex);
            // Bytes are released only after every callback in the batch has returned, so messages
            // still being handled count toward the limit.
            m_backlogBytes -= bytes;
            for (auto& buffer : batch) {
                // Buffers the callback moved out have no capacity and are skipped. Oversized ones
                // are dropped, and at most kSpareBufferCount are kept.
                if (buffer.capacity() != 0 && buffer.capacity() <= kReadReserveLimit &&
                    m_spareBuffers.size() < kSpareBufferCount) {
                    buffer.clear();
                    m_spareBuffers.push_back(std::move(buffer));
                }
            }
            batch.clear();
            // Example: with a 1 MiB limit, a paused backlog of 1.1 MiB whose batch carried all of
            // it falls to 0, so reading resumes once.
            resume = m_readPaused && m_backlogBytes < m_backlogLimit;
            if (resume) {
                m_readPaused = false;
            }
        }
        if (resume) {
            // Read must run on the strand, where the loop that Accept stopped lives.
            boost::asio::post(m_strand, [session = shared_from_this()] { session->Read(); });
        }
    }
}

bool WebSocketClientSession::ReadPaused()
{
    // Deliver writes this flag on the callback thread, so reading it takes the lock.
    std::lock_guard lock(m_inboxMutex);
    return m_readPaused;
}

void WebSocketClientSession::OnActivity()
{
    // Once closing begins, activity no longer counts. Any later activity clears an outstanding
    // ping, so a pong answers it.
    if (m_closing) {
        return;
    }
    // Re-arming the timer for every message would cost a cancelled wait
    // each; the timer instead checks this time stamp when it fires.
    m_pingState = 0;
    m_lastActivity = std::chrono::steady_clock::now();
}

void WebSocketClientSession::OnControlFrame() { OnActivity(); }

void WebSocketClientSession::StartTimerWait()
{
    m_timer.async_wait(boost::asio::bind_executor(
        m_strand, [self = shared_from_this()](boost::system::error_code const& error) { self->OnTimer(error); }));
}

void WebSocketClientSession::OnTimer(boost::system::error_code const& error)
{
    // Errors other than cancellation end the keep-alive; a cancelled wait still re-checks unless
    // the session is closing.
    if ((error && error != boost::asio::error::operation_aborted) || m_closing) {
        return;
    }
    auto const now = std::chrono::steady_clock::now();
    if (ReadPaused()) {
        // Not reading is this side's own doing: the peer's pongs and
        // messages wait in the socket, so its silence says nothing.
        m_lastActivity = now;
    }
    // The handler can run before expiry, as it does from Run; it then just waits again.
    if (now >= m_timer.expiry()) {
        // Example: with a 10 s interval, a wait begun at 0 s and activity at 7 s, the firing at 10
        // s re-arms the timer for 17 s.
        if (now < m_lastActivity + m_keepAliveInterval) {
            // Activity since the wait began: one interval from the last.
            m_timer.expires_at(m_lastActivity + m_keepAliveInterval);
        } else if (!m_socket->IsOpen() || m_pingState != 0) {
            // A full interval of silence after a ping (state 1 or 2), or a closed socket, ends the
            // session.
            DoClose("keep-alive", Graceful);
            return;
        } else {
            // OnPing moves the state to 2 once the ping is written; any activity resets it to 0.
            m_pingState = 1;
            m_timer.expires_after(m_keepAliveInterval);
            m_socket->AsyncPing(m_strand, {}, [self = shared_from_this()](boost::system::error_code const& pingError) {
                self->OnPing(pingError);
            });
        }
    }
    // Every path that does not close re-arms the wait.
    StartTimerWait();
}

void WebSocketClientSession::OnPing(boost::system::error_code const& error)
{
    // If activity reset the state while the ping was in flight, the state stays 0.
    if (!error && m_pingState == 1) {
        m_pingState = 2;
    }
}

void WebSocketClientSession::AsyncWrite(std::shared_ptr<IWebSocketResponse> message, int timeoutMs)
{
    if (m_closing) {
        return;
    }
    // A non-zero result from Enqueue means the message was not queued, so it is dropped with a
    // warning.
    if (m_writeQueue.Enqueue(std::move(message), timeoutMs) != 0) {
        TryWriteLogRecord(QZLS_WARN, [] {
            return "AsyncWebSocketClient dropped a packet because the remote end has disconnected or we are sending it "
                   "too much data";
        });
        return;
    }
    if (m_strand.running_in_this_thread()) {
        DoWrite();
    } else {
        boost::asio::post(m_strand, [self = shared_from_this()] { self->DoWrite(); });
    }
}

void WebSocketClientSession::DoWrite()
{
    // m_writeInFlight keeps one write outstanding at a time; each completion calls DoWrite again
    // for the next message.
    if (!m_socket->IsOpen() || m_writeInFlight) {
        return;
    }
    m_writeInFlight = true;
    std::shared_ptr<IWebSocketResponse> next;
    if (m_writeQueue.TryDequeue(next)) {
        // Holding the message keeps the buffers being written alive until OnWrite.
        m_currentMessage = std::move(next);
        m_socket->SetBinary(true);
        m_socket->AsyncWrite(m_strand, m_currentMessage->Buffers(),
                             [self = shared_from_this()](boost::system::error_code const& error, std::size_t size) {
                                 self->OnWrite(error, size);
                             });
        return;
    }
    // When the queue drains during a close, the close frame goes out after the last write, which
    // DoClose deferred.
    m_writeInFlight = false;
    if (m_closing) {
        DoClose_AsyncClose("normal");
    }
}

void WebSocketClientSession::OnWrite(boost::system::error_code const& error, std::size_t)
{
    if (error) {
        // The stream is broken: no close frame can follow, so the guard ends
        // the session.
        DoClose("write failed", Graceful);
        return;
    }
    // A completed write counts as activity for the keep-alive.
    OnActivity();
    m_currentMessage.reset();
    m_writeInFlight = false;
    DoWrite();
}

void WebSocketClientSession::DoClose(std::string const& reason, DoCloseShutdownType kind)
{
    if (!m_strand.running_in_this_thread()) {
        boost::asio::post(m_strand, [self = shared_from_this(), reason] { self->DoClose(reason, Graceful); });
        return;
    }
    // The exchange lets only the first close request proceed.
    if (m_closing.exchange(true)) {
        return;
    }
    if (kind == Immediate) {
        CloseAll(reason);
        return;
    }
    // This reuses the keep-alive timer. Resetting the expiry cancels the pending keep-alive wait,
    // whose handler returns because m_closing is now set.
    m_timer.expires_after(std::chrono::seconds(1));
    m_timer.async_wait(boost::asio::bind_executor(
        m_strand, [self = shared_from_this()](boost::system::error_code const& error) {
            if (error) {
                return;
            }
            TryWriteLogRecord(QZLS_WARN, [] {
                return "async_close did not complete within 1 second, continuing session cleanup";
            });
            self->CloseAll("Close Timeout");
        }));
    // With a write in flight, DoWrite sends the close once the queue is empty.
    if (!m_writeInFlight) {
        DoClose_AsyncClose("normal");
    }
}

void WebSocketClientSession::DoClose_AsyncClose(std::string const& reason)
{
    // The close handshake's result is ignored; CloseAll runs either way.
    m_socket->AsyncClose(m_strand, boost::beast::websocket::close_code::normal,
                         [self = shared_from_this(), reason](boost::system::error_code const&) {
                             self->CloseAll(reason);
                         });
}

void WebSocketClientSession::CloseAll(std::string const& reason)
{
    // Both the close completion and the one-second guard can reach here; only the first call acts.
    // Its timer cancel makes the guard's handler return.
    if (m_closed) {
        return;
    }
    m_closed = true;
    boost::system::error_code ignored;
    m_socket->GetLowestLayer().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket->GetLowestLayer().close(ignored);
    m_timer.cancel();
    m_writeQueue.Close();
    // Behind every read hand-off already queued, then back on the strand.
    m_callbackScheduler.post([self = shared_from_this(), reason] {
        boost::asio::post(self->m_strand, [self, reason] { self->NotifyClosed(reason); });
    });
}

void WebSocketClientSession::NotifyClosed(std::string const& reason)
{
    // The event is set before the handler runs, so a waiting Close can return even if the handler
    // throws.
    m_closedEvent.Set(0);
    try {
        (*m_closingSignal)(m_sessionId, reason);
    } catch (std::exception const& failure) {
        TryWriteLogRecord(QZLS_WARN, [&] {
            return std::string("Error in close handler for websocket (CloseAll): ") + failure.what();
        });
    }
}

void WebSocketClientSession::Close()
{
    DoClose("normal", Graceful);
    // Any result other than 1 from TimeWait is logged as a failure to close in time.
    if (m_closedEvent.TimeWait(0, ToMilliseconds(m_closeTimeout)) != 1) {
        TryWriteLogRecord(QZLS_ERROR, [&] {
            return "Failed to shutdown AsyncWebSocketClient within timeout. Client created in " + m_creatorName;
        });
    }
}

void WebSocketClientSession::AsyncClose() { DoClose("normal", Graceful); }

std::shared_ptr<AsyncWebSocketClient> AsyncWebSocketClient::Create(
    boost::asio::io_context& context, std::string const& host, std::string const& port, std::string const& target,
    std::string const& userName, std::string const& password, std::string const& creatorName, WebSocketType type,
    std::chrono::nanoseconds keepAliveInterval, std::optional<std::chrono::nanoseconds> closeTimeout,
    std::size_t receiveBacklogLimit)
{
    std::shared_ptr<AsyncWebSocketClient> client(new AsyncWebSocketClient());
    client->m_closingSignal = std::make_shared<ClosingSignal>();
    client->m_session = std::make_shared<WebSocketClientSession>(context, host, port, target, userName, password,
                                                                 creatorName, client->m_closingSignal, type,
                                                                 keepAliveInterval,
                                                                 closeTimeout.value_or(keepAliveInterval),
                                                                 receiveBacklogLimit);
    client->m_sessionId = client->m_session->WebSocketSessionId();
    // Run posts to the strand, so Create returns before reading starts.
    client->m_session->Run();
    return client;
}

AsyncWebSocketClient::~AsyncWebSocketClient()
{
    // The destructor blocks in Close for up to the close timeout.
    if (m_session) {
        m_session->Close();
    }
}

std::string const& AsyncWebSocketClient::WebSocketSessionId() const { return m_sessionId; }
std::shared_ptr<ClosingSignal> AsyncWebSocketClient::OnClosing() { return m_closingSignal; }
void AsyncWebSocketClient::SetOnReadCallback(ReadCallback&& callback)
{
    m_session->SetOnReadCallback(std::move(callback));
}
void AsyncWebSocketClient::AsyncWrite(std::shared_ptr<IWebSocketResponse> message, int timeoutMs)
{
    m_session->AsyncWrite(std::move(message), timeoutMs);
}
void AsyncWebSocketClient::Close()
{
    if (m_session) {
        m_session->Close();
    }
}
void AsyncWebSocketClient::AsyncClose()
{
    if (m_session) {
        m_session->AsyncClose();
    }
}
std::string AsyncWebSocketClient::SessionUsername() const { return m_session->SessionUsername(); }

} // namespace Halvoran::Application::Core
