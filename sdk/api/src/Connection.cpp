/*
 * Runs one I/O context on a dedicated thread for each Connection and opens a WebSocket session on
 * it, which a synchronous client wraps for callers. The work guard keeps run() from returning
 * while the connection lives. Shutdown drops the client, closes the session, and then stops the
 * context and joins its thread. StartReaper separately runs a deleter on a detached thread and
 * counts running reapers, so that WaitForReapers can block until they all finish or a timeout
 * passes.
 */
#include "Connection.h"

#include <halvoran/application/core/LogRecord.h>

#include <openssl/crypto.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Halvoran::SDK::Detail {

namespace {

constexpr std::chrono::seconds kKeepAlive{5};

struct Reapers {
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t running = 0;
};

// Never destroyed: a reaper may still finish while the process exits.
Reapers& RunningReapers()
{
    static auto* const reapers = new Reapers;
    return *reapers;
}

} // namespace

const void*& CallbackOwner()
{
    thread_local const void* owner = nullptr;
    return owner;
}

void StartReaper(void (*deleter)(void*), void* engine)
{
    auto& reapers = RunningReapers();
    std::unique_lock lock(reapers.mutex);
    // The lock is held until the count is raised, and the new thread must take the same lock
    // before lowering it, so the count never drops below zero.
    std::thread([deleter, engine, &reapers] {
        deleter(engine);
        // Now rather than at thread exit, so a finished reaper holds nothing.
        OPENSSL_thread_stop();
        std::lock_guard lock(reapers.mutex);
        --reapers.running;
        reapers.idle.notify_all();
    }).detach();
    ++reapers.running;
}

bool WaitForReapers(std::chrono::milliseconds timeout)
{
    auto& reapers = RunningReapers();
    std::unique_lock lock(reapers.mutex);
    // Returns true once no reaper is running and false if the timeout passes first; with none
    // running, it returns true at once.
    return reapers.idle.wait_for(lock, timeout, [&] { return reapers.running == 0; });
}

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
    // Moving leaves m_session empty, so a second Shutdown, such as the destructor's after Impl's
    // own call, skips Close.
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
        // A thread cannot join itself, so when this runs on the I/O thread the thread is detached
        // instead.
        if (OnIoThread()) {
            m_thread.detach();
        } else {
            m_thread.join();
        }
    }
}

} // namespace Halvoran::SDK::Detail
