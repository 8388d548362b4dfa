/*
 * Synchronous request/reply layer over an asynchronous WebSocket session. Initialise hooks the
 * session's read callback and closing signal through weak pointers, so the session never keeps the
 * client alive. Each request is registered under a new sequence number before it is sent.
 * HandleResponse hands each decoded frame to the handler registered for its sequence, at most
 * once, or else to the default handler. GetJsonResponse blocks on an event that the reply handler
 * sets, or the cancel run by OnClosing, or else it waits until the timeout; m_mutex guards the
 * handler table and the default handler.
 */
#include <halvoran/modules/websocketsdk/clienthelpers/SyncWebSocketClient.h>

#include <boost/asio/buffer.hpp>

namespace Halvoran::Modules::WebSocketSDK::ClientHelpers {

using Application::Core::QZLS_DEBUG;
using Application::Core::QZLS_ERROR;
using Application::Core::QZLS_WARN;
using Application::Core::TryWriteLogRecord;
using Application::Core::WriteLogRecord;

std::shared_ptr<SyncWebSocketClient> SyncWebSocketClient::Create(std::shared_ptr<IWebSocketSession>&& session)
{
    // Initialise calls shared_from_this, so it can run only after the shared_ptr owns the object;
    // hence construction and initialisation are two steps.
    std::shared_ptr<SyncWebSocketClient> client(new SyncWebSocketClient(std::move(session)));
    client->Initialise();
    return client;
}

SyncWebSocketClient::SyncWebSocketClient(std::shared_ptr<IWebSocketSession>&& session) : m_session(std::move(session))
{
}

SyncWebSocketClient::~SyncWebSocketClient() = default;

void SyncWebSocketClient::Initialise()
{
    std::weak_ptr<SyncWebSocketClient> weak = shared_from_this();
    m_session->SetOnReadCallback([weak](std::shared_ptr<IWebSocketSession> session, boost::beast::flat_buffer&& buffer) {
        if (auto self = weak.lock()) {
            self->OnRead(std::move(session), std::move(buffer));
        }
    });
    m_session->OnClosing()->connect([weak](std::string const&, std::string const&) {
        if (auto self = weak.lock()) {
            self->OnClosing();
        }
    });
    // Set only once both hooks are in place; OnClosing clears it again, and each write path checks
    // it.
    m_connected = true;
}

std::string SyncWebSocketClient::Id() const { return m_session->WebSocketSessionId(); }

void SyncWebSocketClient::Close() { m_session->AsyncClose(); }

void SyncWebSocketClient::AddDefaultHandler(FrameHandler&& handler)
{
    auto replacement = std::make_shared<FrameHandler>(std::move(handler));
    std::shared_ptr<FrameHandler> previous;
    {
        std::lock_guard lock(m_mutex);
        // The old handler is moved into previous, so it is destroyed only at the end of the
        // function, after the lock is released.
        previous = std::exchange(m_defaultHandler, std::move(replacement));
    }
}

std::string SyncWebSocketClient::HeaderText(WebSocketHeader const& header)
{
    std::ostringstream out;
    out << header;
    return out.str();
}

WebSocketHeader SyncWebSocketClient::MakeHeader(CommandClass commandClass, std::uint16_t commandId,
                                                std::uint32_t sequence)
{
    WebSocketHeader header;
    header.CommandClass = commandClass;
    header.CommandId = commandId;
    header.MessageSequence = sequence;
    return header;
}

void SyncWebSocketClient::OnRead(std::shared_ptr<IWebSocketSession> session, boost::beast::flat_buffer&& buffer)
{
    std::string failure;
    try {
        // Decoding is what is expected to throw here, since HandleResponse catches what the
        // handler itself throws.
        auto message = FromBuffer(std::move(buffer));
        HandleResponse(std::move(message), session);
        // Handlers take the message by reference and normally leave it:
        // its buffer goes back to the session for its next read.
        buffer = std::move(message).TakeBuffer();
        return;
    } catch (std::exception const& error) {
        failure = std::string("SyncWebSocketClient: Exception creating WebSocketNetworkMessage:") + error.what();
    }
    TryWriteLogRecord(QZLS_ERROR, [&] { return failure; });
    try {
        WebSocketHeader header;
        header.CommandClass = CommandClass{};
        // The error reply carries a default header and the failure text, with a 5000 ms write
        // timeout, as the bad frame's own header could not be read.
        session->AsyncWrite(ErrorResponse(header, WebSocketJsonResponseMessage{failure, false}), 5000);
    } catch (std::exception const& error) {
        // The reply itself could not be built (a text that is not UTF-8).
        TryWriteLogRecord(QZLS_ERROR, [&] {
            return std::string("SyncWebSocketClient: error reply not sent: ") + error.what();
        });
    }
}

void SyncWebSocketClient::HandleResponse(WebSocketNetworkRequestMessage&& message,
                                         std::shared_ptr<IWebSocketSession> session)
{
    std::shared_ptr<FrameHandler> handler;
    {
        std::lock_guard lock(m_mutex);
        // A registered handler is erased as it is taken, so each sequence is answered at most
        // once; later frames with that sequence go to the default handler.
        auto found = m_handlers.find(message.Header().MessageSequence);
        if (found != m_handlers.end()) {
            handler = found->second.onResponse;
            m_handlers.erase(found);
        } else {
            handler = m_defaultHandler;
        }
    }
    if (!handler) {
        TryWriteLogRecord(QZLS_WARN, [&] {
            return "WebSocketClientHelpers HandleResponse: No handler for response " + HeaderText(message.Header());
        });
        return;
    }
    // Runs outside the lock, so the handler may itself call Register, Forget or AddDefaultHandler;
    // its exceptions are logged and not passed on to OnRead.
    try {
        (*handler)(std::move(message), std::move(session));
    } catch (std::exception const& error) {
        TryWriteLogRecord(QZLS_ERROR,
                          [&] { return std::string("WebSocketClientHelpers HandleResponse Error: ") + error.what(); });
    }
}

std::uint32_t SyncWebSocketClient::Register(Handlers handlers)
{
    std::lock_guard lock(m_mutex);
    // The number is handed out and the handlers stored under one lock, so two concurrent callers
    // never get the same number from this counter.
    auto const sequence = m_nextSequence;
    m_nextSequence = detail::NextSequence(m_nextSequence);
    m_handlers.emplace(sequence, std::move(handlers));
    return sequence;
}

void SyncWebSocketClient::Forget(std::uint32_t sequence)
{
    std::lock_guard lock(m_mutex);
    // Erasing a sequence that was already answered or cancelled does nothing.
    m_handlers.erase(sequence);
}

void SyncWebSocketClient::OnClosing()
{
    // Cleared before the lock is taken, so writes started from now on are refused while the
    // cancels still run.
    m_connected = false;
    std::lock_guard lock(m_mutex);
    // Each onCancel runs with m_mutex held. A throwing one is logged and the rest still run, and
    // then the whole table is dropped.
    for (auto& [sequence, handlers] : m_handlers) {
        try {
            if (handlers.onCancel) {
                (*handlers.onCancel)();
            }
        } catch (std::exception const& error) {
            TryWriteLogRecord(QZLS_ERROR, [&] {
                return std::string("WebSocketClientHelpers OnClosing handler cancel error: ") + error.what();
            });
        }
    }
    m_handlers.clear();
}

void SyncWebSocketClient::AsyncWrite(std::shared_ptr<IWebSocketResponse> message, int timeoutMs)
{
    if (m_connected) {
        m_session->AsyncWrite(std::move(message), timeoutMs);
        return;
    }
    // Only the first buffer is decoded, and only to name the message in the record; the message
    // itself is not sent.
    auto const& buffers = message->Buffers();
    auto const first = buffers.empty() ? boost::asio::const_buffer() : buffers.front();
    // Read back only to name the message in the record.
    auto const header =
        DecodeHeader(static_cast<std::uint8_t const*>(first.data()), first.size(), HeaderCheck::FieldsOnly);
    WriteLogRecord(QZLS_WARN, [&] {
        return "SyncWebSocketClient::AsyncWrite - Not connected " + Id() + " header " + HeaderText(header);
    });
}

void SyncWebSocketClient::AsyncWriteProtobuf(CommandClass commandClass, std::uint16_t commandId,
                                             google::protobuf::Message const& message, std::uint32_t sequence)
{
    if (!m_connected) {
        WriteLogRecord(QZLS_WARN, [&] {
            return "SyncWebSocketClient::AsyncWriteProtobuf - Not connected " + Id() + " command " +
                   ToString(commandClass, commandId);
        });
        return;
    }
    // Every write made through these helpers uses the same fixed 5000 ms timeout.
    AsyncWrite(std::make_shared<WebSocketNetworkProtobufMessage>(MakeHeader(commandClass, commandId, sequence), message),
               5000);
}

void SyncWebSocketClient::AsyncWriteJson(CommandClass commandClass, std::uint16_t commandId,
                                         nlohmann::json const& payload)
{
    if (!m_connected) {
        WriteLogRecord(QZLS_WARN, [&] { return "SyncWebSocketClient::AsyncWriteJson - Not connected " + Id(); });
        return;
    }
    // Sequence 0 and no registration, so no handler of its own waits for a reply to this send.
    AsyncWrite(Request(MakeHeader(commandClass, commandId, 0), payload), 5000);
}

std::optional<WebSocketJsonResponseMessage> SyncWebSocketClient::GetJsonResponse(CommandClass commandClass,
                                                                                 std::uint16_t commandId,
                                                                                 nlohmann::json const& payload,
                                                                                 int timeoutMs)
{
    if (!m_connected) {
        WriteLogRecord(QZLS_WARN, [&] {
            return "SyncWebSocketClient::GetJsonResponse - Not connected " + Id() + " command " +
                   ToString(commandClass, commandId);
        });
        return std::nullopt;
    }
    // Held by shared_ptr because the handlers can still run after this call has returned on
    // timeout.
    struct SharedData {
        Application::Core::QzManualEventGroup event;
        std::optional<WebSocketJsonResponseMessage> response;
    };
    auto shared = std::make_shared<SharedData>();
    Handlers handlers;
    handlers.onResponse = std::make_shared<FrameHandler>(
        [commandClass, commandId, shared, request = payload](WebSocketNetworkRequestMessage&& message,
                                                             std::shared_ptr<IWebSocketSession>) {
            auto const& header = message.Header();
            // A frame with this sequence but another command is dropped without setting the event,
            // and its registration is already gone, so the caller waits out its timeout.
            if (header.CommandClass != commandClass || header.CommandId != commandId) {
                return;
            }
            auto reply = message.GetJsonPayloadAs<WebSocketJsonResponseMessage>();
            // An unparseable reply still sets the event but leaves response empty, so the call
            // returns nullopt at once.
            if (!reply) {
                shared->event.Set(0);
                return;
            }
            shared->response = *reply;
            if (!reply->success) {
                TryWriteLogRecord(QZLS_WARN, [&] {
                    std::string const bytes = message.DataLength() == 0
                                                  ? std::string()
                                                  : std::string(reinterpret_cast<char const*>(message.Data()),
                                                                message.DataLength());
                    return "GetResponse failed with message: " + reply->content + " Detail:" + request.dump() + bytes;
                });
            }
            shared->event.Set(0);
        });
    // OnClosing runs this to wake the waiter early; response stays empty, so nullopt is returned
    // without the timeout record.
    handlers.onCancel = std::make_shared<std::function<void()>>([shared] { shared->event.Set(0); });
    // Registered before the write, so a reply that arrives at once already finds its handler.
    auto const sequence = Register(std::move(handlers));
    // Dumped once and reused by both the debug record and the timeout record.
    auto const text = payload.dump();
    auto frame = Request(MakeHeader(commandClass, commandId, sequence), payload);
    WriteLogRecord(QZLS_DEBUG, [&] {
        return "SyncWebSocketClient GetJsonResponse sending, command: " + ToString(commandClass, commandId) +
               " payload: " + text + " sequence: " + std::to_string(sequence);
    });
    AsyncWrite(std::move(frame), 5000);
    // A result of 1 is taken as the event having been set, by a reply or by a cancel; response may
    // still be empty then.
    if (shared->event.TimeWait(0, timeoutMs) == 1) {
        return shared->response;
    }
    WriteLogRecord(QZLS_WARN, [&] {
        return "SyncWebSocketClient GetResponse timed out waiting for a response, command: " +
               ToString(commandClass, commandId) + " payload: " + text + " sequence: " + std::to_string(sequence);
    });
    // Removes the registration, so a reply arriving later falls to the default handler instead.
    Forget(sequence);
    return std::nullopt;
}

bool SyncWebSocketClient::GetJsonSuccess(CommandClass commandClass, std::uint16_t commandId,
                                         nlohmann::json const& payload, int timeoutMs)
{
    auto reply = GetJsonResponse(commandClass, commandId, payload, timeoutMs);
    // False both when no reply came and when the reply's success flag is false.
    return reply && reply->success;
}

} // namespace Halvoran::Modules::WebSocketSDK::ClientHelpers
