// SyncWebSocketClient: synchronous requests over one session. Every request
// that awaits a reply gets the next sequence number and a pending entry;
// each received frame goes to the entry with its sequence, or else to the
// one default handler; when the session closes every waiting caller is
// released at once with no reply.
//
// Requests, writes, AddDefaultHandler and Close may be called from any
// thread. Handlers run on the session's callback thread, one frame at a
// time, outside the client's mutex. Always owned by the shared pointer that
// Create returns; the session's callbacks hold only weak pointers to it.
#pragma once

#include <halvoran/application/core/IWebSocketSession.h>
#include <halvoran/application/core/LogRecord.h>
#include <halvoran/application/core/QzManualEventGroup.h>
#include <halvoran/modules/websocketsdk/WebSocketJsonMessages.h>
#include <halvoran/modules/websocketsdk/WebSocketNetworkRequestMessage.h>
#include <halvoran/websocketapi/LogString.h>

#include <google/protobuf/message.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace Halvoran::Modules::WebSocketSDK::ClientHelpers {

using Application::Core::IWebSocketResponse;
using Application::Core::IWebSocketSession;

using FrameHandler = std::function<void(WebSocketNetworkRequestMessage&&, std::shared_ptr<IWebSocketSession>)>;

namespace detail {

template <typename T>
inline constexpr bool IsJsonList = false;
template <typename T, typename Allocator>
inline constexpr bool IsJsonList<std::vector<T, Allocator>> = true;

// A typed reply of a model (a class other than a text) must be a JSON object,
// and one of a list of models an array of objects: some models' readers take
// any other value as an empty model. Refused with the library's type error
// 302, like a list that is no array; other types are left to their readers.
template <typename T>
void CheckJsonReplyShape(nlohmann::json const& value)
{
    if constexpr (IsJsonList<T>) {
        if (value.is_array()) {
            for (auto const& element : value) {
                CheckJsonReplyShape<typename T::value_type>(element);
            }
        }
    } else if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::string>) {
        if (!value.is_object()) {
            throw nlohmann::json::type_error::create(
                302, std::string("type must be object, but is ") + value.type_name(), &value);
        }
    }
}

// The sequence after `current`; 0 marks frames without reply, so the
// counter skips it when it wraps.
constexpr std::uint32_t NextSequence(std::uint32_t current) { return current == 0xffffffffu ? 1 : current + 1; }
} // namespace detail

// A reply arrived but its payload does not decode as the expected message.
class UndecodableReplyException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Handlers {
    std::shared_ptr<FrameHandler> onResponse;
    std::shared_ptr<std::function<void()>> onCancel;
};

class SyncWebSocketClient : public std::enable_shared_from_this<SyncWebSocketClient> {
public:
    static std::shared_ptr<SyncWebSocketClient> Create(std::shared_ptr<IWebSocketSession>&& session);
    ~SyncWebSocketClient();
    SyncWebSocketClient(SyncWebSocketClient const&) = delete;
    SyncWebSocketClient& operator=(SyncWebSocketClient const&) = delete;

    void Initialise();
    bool IsConnected() const { return m_connected; }
    std::string Id() const;
    // Asks the session to close; IsConnected changes when it has.
    void Close();
    // The handler of frames that no request waits for; the last one wins.
    void AddDefaultHandler(FrameHandler&& handler);

    void AsyncWrite(std::shared_ptr<IWebSocketResponse> message, int timeoutMs);
    void AsyncWriteProtobuf(CommandClass commandClass, std::uint16_t commandId,
                            google::protobuf::Message const& message, std::uint32_t sequence);
    void HandleResponse(WebSocketNetworkRequestMessage&& message, std::shared_ptr<IWebSocketSession> session);

    // The reply of type T, or nothing after timeoutMs, on a close, or for an
    // empty reply. Throws UndecodableReplyException for a reply that is not
    // protobuf or does not decode as T.
    template <typename T>
    std::optional<T> GetProtobufResponse(CommandClass commandClass, std::uint16_t commandId,
                                         google::protobuf::Message const& request, int timeoutMs);

    void AsyncWriteJson(CommandClass commandClass, std::uint16_t commandId, nlohmann::json const& payload);
    std::optional<WebSocketJsonResponseMessage> GetJsonResponse(CommandClass commandClass, std::uint16_t commandId,
                                                                nlohmann::json const& payload, int timeoutMs);
    bool GetJsonSuccess(CommandClass commandClass, std::uint16_t commandId, nlohmann::json const& payload,
                        int timeoutMs);
    template <typename T>
    std::optional<T> GetJsonResponse(CommandClass commandClass, std::uint16_t commandId, nlohmann::json const& payload,
                                     int timeoutMs);

private:
    explicit SyncWebSocketClient(std::shared_ptr<IWebSocketSession>&& session);

    // Registers the handlers under the next sequence number.
    std::uint32_t Register(Handlers handlers);
    void Forget(std::uint32_t sequence);
    void OnClosing();
    void OnRead(std::shared_ptr<IWebSocketSession> session, boost::beast::flat_buffer&& buffer);
    static std::string HeaderText(WebSocketHeader const& header);
    static WebSocketHeader MakeHeader(CommandClass commandClass, std::uint16_t commandId, std::uint32_t sequence);

    std::shared_ptr<IWebSocketSession> m_session;
    std::unordered_map<std::uint64_t, Handlers> m_handlers;
    std::shared_ptr<FrameHandler> m_defaultHandler;
    std::atomic<bool> m_connected{false};
    std::mutex m_mutex;
    std::uint32_t m_nextSequence = 1;
};

template <typename T>
std::optional<T> SyncWebSocketClient::GetProtobufResponse(CommandClass commandClass, std::uint16_t commandId,
                                                          google::protobuf::Message const& request, int timeoutMs)
{
    using Application::Core::QZLS_WARN;
    if (!m_connected) {
        Application::Core::WriteLogRecord(QZLS_WARN, [&] {
            return "SyncWebSocketClient::GetProtobufResponse - Not connected " + Id() + " command " +
                   ToString(commandClass, commandId);
        });
        return std::nullopt;
    }
    struct SharedData {
        Application::Core::QzManualEventGroup event;
        std::optional<T> response;
        bool undecodable = false;
    };
    auto shared = std::make_shared<SharedData>();
    Handlers handlers;
    handlers.onResponse = std::make_shared<FrameHandler>(
        [commandClass, commandId, shared](WebSocketNetworkRequestMessage&& message, std::shared_ptr<IWebSocketSession>) {
            auto const& header = message.Header();
            if (header.CommandClass != commandClass || header.CommandId != commandId) {
                return;
            }
            if (header.SerialiserType != kProtobufSerialiser) {
                shared->undecodable = true;
            } else if (header.MessageLength != 0 && message.DataLength() != 0) {
                T decoded;
                if (decoded.ParseFromArray(message.Data(), static_cast<int>(message.DataLength()))) {
                    shared->response.emplace(std::move(decoded));
                } else {
                    shared->undecodable = true;
                }
            }
            shared->event.Set(0);
        });
    handlers.onCancel = std::make_shared<std::function<void()>>([shared] { shared->event.Set(0); });
    auto const sequence = Register(std::move(handlers));
    AsyncWriteProtobuf(commandClass, commandId, request, sequence);
    if (shared->event.TimeWait(0, timeoutMs) == 1) {
        if (shared->undecodable) {
            throw UndecodableReplyException("The recorder's reply to " + ToString(commandClass, commandId) +
                                            " (class " + std::to_string(static_cast<int>(commandClass)) +
                                            ", command " + std::to_string(commandId) + ") could not be decoded");
        }
        return shared->response;
    }
    Application::Core::WriteLogRecord(QZLS_WARN, [&] {
        return "SyncWebSocketClient GetResponse timed out waiting for a response, command: " +
               ToString(commandClass, commandId) + " payload: " + WebSocketApi::ToLogString(request) +
               " sequence: " + std::to_string(sequence);
    });
    Forget(sequence);
    return std::nullopt;
}

template <typename T>
std::optional<T> SyncWebSocketClient::GetJsonResponse(CommandClass commandClass, std::uint16_t commandId,
                                                      nlohmann::json const& payload, int timeoutMs)
{
    using Application::Core::QZLS_ERROR;
    using Application::Core::QZLS_WARN;
    std::string typeName = typeid(T).name();
    if (!typeName.empty() && typeName.front() == '*') {
        typeName.erase(0, 1);
    }
    auto reply = GetJsonResponse(commandClass, commandId, payload, timeoutMs);
    if (reply && reply->success) {
        try {
            auto const document = nlohmann::json::parse(reply->content);
            detail::CheckJsonReplyShape<T>(document);
            return document.get<T>();
        } catch (std::exception const& error) {
            Application::Core::WriteLogRecord(QZLS_ERROR, [&] {
                return "SyncWebSocketClient GetResponse<" + typeName + "> Error handling message, Error: " +
                       error.what();
            });
        }
    }
    Application::Core::WriteLogRecord(QZLS_WARN, [&] {
        return "SyncWebSocketClient GetResponse<" + typeName +
               "> could not parse response or no response was received. Command was " +
               ToString(commandClass, commandId) + ", payload was: \"" + payload.dump() + "\"";
    });
    return std::nullopt;
}

} // namespace Halvoran::Modules::WebSocketSDK::ClientHelpers
