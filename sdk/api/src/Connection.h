// Connection: the stack every recorder object and channel owns alone: an
// io_context run by its own I/O thread, one session to the recorder and the
// request client over it.
//
// The constructor blocks until the session is logged in, or stops what it
// started and rethrows the set-up's exception. Shutdown closes the session
// gracefully, stops the context and joins the thread; it must not run on
// that thread (see OnOwnThread).
#pragma once

#include <halvoran/application/core/AsyncWebSocketClient.h>
#include <halvoran/modules/websocketsdk/clienthelpers/SyncWebSocketClient.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace Halvoran::SDK::Detail {

using Halvoran::Modules::WebSocketSDK::CommandClass;
using Halvoran::Modules::WebSocketSDK::ClientHelpers::SyncWebSocketClient;

class Connection {
public:
    Connection(const std::string& host, unsigned short port, const std::string& userName,
               const std::string& password, const char* creatorName);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Application::Core::IWebSocketSession& Session() { return *m_session; }
    // Null once Shutdown has begun.
    std::shared_ptr<SyncWebSocketClient> Client() const { return m_client; }
    bool OnIoThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

    // Closes the session and joins the I/O thread; never throws.
    void Shutdown() noexcept;

    // A channel's last words: its dispose request, waiting up to 5 s for the
    // reply, unless the session has already ended; then Shutdown. Never throws.
    template <typename Response>
    void DisposeAndShutdown(std::uint16_t commandId, google::protobuf::Message const& request,
                            bool sessionOpen) noexcept
    {
        try {
            if (auto client = Client(); client && sessionOpen) {
                client->GetProtobufResponse<Response>(CommandClass::Media, commandId, request, 5000);
            }
        } catch (...) {
        }
        Shutdown();
    }

private:
    void StopThread() noexcept;

    boost::asio::io_context m_context;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> m_work;
    std::thread m_thread;
    std::shared_ptr<Application::Core::AsyncWebSocketClient> m_session;
    std::shared_ptr<SyncWebSocketClient> m_client;
};

// Destroys an engine; from one of the engine's own threads (inside one of
// its callbacks) the teardown, which joins those threads, moves to a thread
// of its own so that it can neither deadlock nor join itself.
// Runs deleter(engine) on a new detached thread; throws when none starts.
void StartReaper(void (*deleter)(void*), void* engine);

// Waits until every reaper started so far has finished, its thread's OpenSSL
// state released; false when timeout passed first. For a process that must
// not end while a teardown is still running.
bool WaitForReapers(std::chrono::milliseconds timeout);

template <typename Engine>
void DestroyEngine(Engine* engine) noexcept
{
    if (engine == nullptr) {
        return;
    }
    if (engine->OnOwnThread()) {
        try {
            StartReaper([](void* doomed) { delete static_cast<Engine*>(doomed); }, engine);
            return;
        } catch (...) {
            // No thread to be had: fall through and tear down here; the
            // joins that would hit this thread are skipped.
        }
    }
    delete engine;
}

// The thread running one of an engine's program callbacks, so that a
// facade destroyed from inside it can tell.
const void*& CallbackOwner();

class CallbackScope {
public:
    explicit CallbackScope(const void* owner) : m_previous(CallbackOwner()) { CallbackOwner() = owner; }
    ~CallbackScope() { CallbackOwner() = m_previous; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

private:
    const void* m_previous;
};

} // namespace Halvoran::SDK::Detail
