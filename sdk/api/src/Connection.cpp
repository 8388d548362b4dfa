#include "Connection.h"

#include <halvoran/application/core/LogRecord.h>

#include <chrono>

namespace Halvoran::SDK::Detail {

namespace {

constexpr std::chrono::seconds kKeepAlive{5};

} // namespace

const void*& CallbackOwner()
{
    thread_local const void* owner = nullptr;
    return owner;
}

void StartReaper(void (*deleter)(void*), void* engine) { std::thread(deleter, engine).detach(); }

Connection::Connection(const std::string& host, unsigned short port, const std::string& userName,
                       const std::string& password, const char* creatorName)
    : m_work(m_context.get_executor())
{
    m_thread = std::thread([this] {
        // An exception escaping a handler ends this connection's I/O, never
        // the process.
        try {
            m_context.run();
        } catch (const std::exception& error) {
            Application::Core::TryWriteLogRecord(Application::Core::QZLS_ERROR,
                                                 [&] { return std::string("Critical Error: ") + error.what(); });
        }
    });
    try {
        m_session = Application::Core::AsyncWebSocketClient::Create(m_context, host, std::to_string(port),
                                                                     "/WSNvrLink", userName, password, creatorName,
                                                                     0, kKeepAlive, std::nullopt);
        m_client = SyncWebSocketClient::Create(m_session);
    } catch (...) {
        m_client.reset();
        m_session.reset();
        StopThread();
        throw;
    }
}

Connection::~Connection() { Shutdown(); }

void Connection::Shutdown() noexcept
{
    m_client.reset();
    if (auto session = std::move(m_session)) {
        try {
            session->Close();
        } catch (...) {
        }
    }
    StopThread();
}

void Connection::StopThread() noexcept
{
    m_work.reset();
    m_context.stop();
    if (m_thread.joinable()) {
        if (OnIoThread()) {
            m_thread.detach();
        } else {
            m_thread.join();
        }
    }
}

} // namespace Halvoran::SDK::Detail
