/*
 * Opens a client websocket and logs in over it as a chain of asynchronous steps: resolve, TCP
 * connect, a TLS handshake for a secure socket, the websocket handshake, then digest
 * authentication. Each step's completion runs on m_strand and starts the next step, and every
 * handler keeps the setup alive through shared_from_this. The caller blocks in GetSocket on
 * m_done. A failure stores an exception in m_error before m_done is set. A timeout sets
 * m_abandoned, so the step still in flight closes what it has opened and then sets m_done itself.
 */
#include "WebSocketClientSession.h"

#include <halvoran/application/core/LogRecord.h>
#include <halvoran/application/core/WebSocketClientExceptions.h>
#include <halvoran/application/core/WebSocketWrappers.h>
#include <halvoran/web/digest/Digest.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/connect.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include <algorithm>
#include <limits>

namespace Halvoran::Application::Core {

namespace {

// Converts to whole milliseconds, truncating, then clamps into the int32 range. For example,
// 1500000 ns gives 1, a negative wait gives 0, and anything above about 24.8 days gives the int32
// maximum.
std::int32_t ToMilliseconds(std::chrono::nanoseconds wait)
{
    auto const ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<std::int32_t>::max()));
}

template <typename Exception>
std::exception_ptr ErrorOf(std::string const& text)
{
    return std::make_exception_ptr(Exception(text));
}

} // namespace

using WebSocketSetup = WebSocketClientSession::WebSocketSetup;
using WebSocketAuthenticator = WebSocketClientSession::WebSocketAuthenticator;

WebSocketSetup::WebSocketSetup(boost::asio::io_context& context, std::string host, std::string port,
                               std::string target, std::string userName, std::string password, WebSocketType type)
    : m_strand(boost::asio::make_strand(context)),
      m_socket(type == 1 ? std::shared_ptr<IWebSocket>(std::make_shared<SecureWebSocket>(context))
                         : std::shared_ptr<IWebSocket>(std::make_shared<WebSocket>(context))),
      m_closeGuard(context),
      m_resolver(context),
      m_host(std::move(host)),
      m_port(std::move(port)),
      m_target(std::move(target)),
      m_userName(std::move(userName)),
      m_password(std::move(password))
{
}

// Starts the chain, then waits in GetSocket for up to wait. After this returns, the setup object
// lives on only through the handlers that still hold it.
std::shared_ptr<IWebSocket> WebSocketSetup::CreateWebSocket(boost::asio::io_context& context,
                                                            std::string const& host, std::string const& port,
                                                            std::string const& target, std::string const& userName,
                                                            std::string const& password, WebSocketType type,
                                                            std::chrono::nanoseconds wait)
{
    auto setup = std::make_shared<WebSocketSetup>(context, host, port, target, userName, password, type);
    setup->InitialiseAsyncSocketSetup();
    return setup->GetSocket(wait);
}

void WebSocketSetup::InitialiseAsyncSocketSetup() { Resolve(); }

std::shared_ptr<IWebSocket> WebSocketSetup::GetSocket(std::chrono::nanoseconds wait)
{
    // A result of 1 is taken as completion; any other result is treated as a timeout.
    if (m_done.TimeWait(0, ToMilliseconds(wait)) == 1) {
        // Taken out, so the exception object never has an owner on the I/O
        // thread once it is thrown here.
        if (auto error = std::exchange(m_error, nullptr)) {
            std::rethrow_exception(error);
        }
        return m_socket;
    }
    // Marks the setup as abandoned before throwing. Whichever handler runs next then closes what
    // it has opened instead of carrying on.
    m_abandoned.store(true);
    throw WebSocketClientConnectionException("Timed out setting up socket connection");
}

// The error is stored before m_done is set, so a waiter woken by the set sees it.
void WebSocketSetup::Fail(std::exception_ptr error)
{
    m_error = std::move(error);
    m_done.Set(0);
}

void WebSocketSetup::Resolve()
{
    m_resolver.async_resolve(
        m_host, m_port,
        boost::asio::bind_executor(m_strand, [self = shared_from_this()](boost::system::error_code const& error,
                                                                         boost::asio::ip::tcp::resolver::results_type
                                                                             results) {
            self->OnResolveComplete(error, std::move(results));
        }));
}

void WebSocketSetup::OnResolveComplete(boost::system::error_code const& error,
                                       boost::asio::ip::tcp::resolver::results_type results)
{
    // After a timeout nothing has been opened yet, so this handler only signals m_done.
    if (m_abandoned) {
        m_done.Set(0);
    } else if (error) {
        Fail(ErrorOf<WebSocketClientConnectionException>("Could not resolve server"));
    } else {
        Connect(results);
    }
}

void WebSocketSetup::Connect(boost::asio::ip::tcp::resolver::results_type const& results)
{
    boost::asio::async_connect(m_socket->GetLowestLayer(), results,
                               boost::asio::bind_executor(m_strand, [self = shared_from_this()](
                                                                        boost::system::error_code const& error,
                                                                        boost::asio::ip::tcp::endpoint const&) {
                                   self->OnConnectComplete(error);
                               }));
}

void WebSocketSetup::OnConnectComplete(boost::system::error_code const& error)
{
    // The socket is closed only if the connect succeeded, because on error nothing is open.
    if (m_abandoned) {
        if (!error) {
            CloseUnderlyingSocket();
        }
        m_done.Set(0);
        return;
    }
    if (error) {
        Fail(ErrorOf<WebSocketClientConnectionException>("Could not connect to server"));
        return;
    }
    // Without it a message that leaves in two segments waits for the
    // peer's delayed acknowledgement, 40 ms, before its tail is sent.
    // Failing to set it costs only that.
    boost::system::error_code ignored;
    m_socket->GetLowestLayer().set_option(boost::asio::ip::tcp::no_delay(true), ignored);
    if (m_socket->IsSecure()) {
        SSLHandshake();
    } else {
        Handshake();
    }
}

void WebSocketSetup::SSLHandshake()
{
    m_socket->AsyncSSLHandshake(m_strand, [self = shared_from_this()](boost::system::error_code const& error) {
        self->OnSSLHandshakeComplete(error);
    });
}

void WebSocketSetup::OnSSLHandshakeComplete(boost::system::error_code const& error)
{
    auto self = shared_from_this();
    // After a timeout, a failed handshake needs only the TCP socket closed. A successful one
    // closes the websocket stream first and then the socket. m_done is set at the end of either
    // path.
    if (m_abandoned) {
        if (error) {
            CloseUnderlyingSocket();
            m_done.Set(0);
        } else {
            CloseWebSocketStream([self] {
                self->CloseUnderlyingSocket();
                self->m_done.Set(0);
            });
        }
    } else if (error) {
        Fail(ErrorOf<WebSocketClientSSLException>("Could not complete ssl handshake with server: " + error.message()));
    } else {
        Handshake();
    }
}

void WebSocketSetup::Handshake()
{
    m_socket->AsyncHandshake(m_strand, m_host, m_target,
                             [self = shared_from_this()](boost::system::error_code const& error) {
                                 self->OnHandshakeComplete(error);
                             });
}

void WebSocketSetup::OnHandshakeComplete(boost::system::error_code const& error)
{
    auto self = shared_from_this();
    if (m_abandoned) {
        if (error) {
            CloseUnderlyingSocket();
            m_done.Set(0);
        } else {
            CloseWebSocketStream([self] {
                self->CloseUnderlyingSocket();
                self->m_done.Set(0);
            });
        }
    } else if (error) {
        Fail(ErrorOf<WebSocketClientConnectionException>("Could not complete handshake with server"));
    } else {
        Validate();
    }
}

void WebSocketSetup::Validate()
{
    auto self = shared_from_this();
    // The authenticator is given the setup and the socket. Its completion lambda holds self, which
    // keeps the setup alive until the result arrives.
    auto authenticator = std::make_shared<WebSocketAuthenticator>(
        self, m_socket, m_strand, m_userName, m_password, m_target, [self](bool ok) { self->OnValidateComplete(ok); });
    authenticator->InitialiseAuthentication();
}

void WebSocketSetup::OnValidateComplete(bool ok)
{
    // Only a success that arrives before the timeout leaves the socket open. In every other case
    // the stream and the socket are closed. A refusal also stores the authentication error. A late
    // success stores no error, since GetSocket has already thrown.
    if (ok && !m_abandoned) {
        m_done.Set(0);
        return;
    }
    auto self = shared_from_this();
    CloseWebSocketStream([self, ok] {
        self->CloseUnderlyingSocket();
        if (!ok) {
            self->m_error = ErrorOf<WebSocketClientAuthenticationException>("Authentication failure with server");
        }
        self->m_done.Set(0);
    });
}

// Runs finish once, either when the close completes or after a one-second guard, whichever comes
// first. Both handlers run on m_strand, so the shared flag is never touched from two threads at
// once.
void WebSocketSetup::CloseWebSocketStream(std::function<void()> finish)
{
    auto self = shared_from_this();
    // The close may complete after the guard has fired; the clean-up and
    // the report happen once.
    auto callback = [finish = std::move(finish), done = std::make_shared<bool>(false)] {
        if (!std::exchange(*done, true)) {
            finish();
        }
    };
    // Re-arming the single guard timer with expires_after also cancels any wait still pending on
    // it.
    m_closeGuard.expires_after(std::chrono::seconds(1));
    m_closeGuard.async_wait(boost::asio::bind_executor(m_strand, [self, callback](boost::system::error_code const& error) {
        if (error) {
            return; // cancelled: the close completed
        }
        TryWriteLogRecord(QZLS_WARN, [] {
            return "async_close (in WebSocketSetup) did not complete within 1 second, continuing session cleanup";
        });
        callback();
    }));
    m_socket->AsyncClose(m_strand, boost::beast::websocket::close_code::normal,
                         [self, callback](boost::system::error_code const&) {
                             // Cancelling the guard makes its handler run with an error and return
                             // early.
                             self->m_closeGuard.cancel();
                             callback();
                         });
}

void WebSocketSetup::CloseUnderlyingSocket()
{
    boost::system::error_code ignored;
    // Both calls report errors into ignored, so closing an already closed socket does not throw.
    m_socket->GetLowestLayer().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    m_socket->GetLowestLayer().close(ignored);
}

WebSocketAuthenticator::WebSocketAuthenticator(std::shared_ptr<WebSocketSetup> setup,
                                               std::shared_ptr<IWebSocket> socket, Strand& strand,
                                               std::string userName, std::string password, std::string uri,
                                               std::function<void(bool)> completion)
    : m_setup(std::move(setup)),
      m_socket(std::move(socket)),
      m_strand(strand),
      m_userName(std::move(userName)),
      m_password(std::move(password)),
      m_uri(std::move(uri)),
      m_completion(std::move(completion))
{
}

void WebSocketAuthenticator::InitialiseAuthentication() { ReadDigest(); }

// completion is moved out and the member cleared before the call. Any later Complete finds it
// empty, so the result is reported at most once.
void WebSocketAuthenticator::Complete(bool ok)
{
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion) {
        completion(ok);
    }
}

void WebSocketAuthenticator::ReadDigest()
{
    auto buffer = std::make_shared<boost::beast::flat_buffer>();
    m_socket->AsyncRead(m_strand, *buffer,
                        [self = shared_from_this(), buffer](boost::system::error_code const& error, std::size_t bytes) {
                            self->OnReadDigestComplete(error, bytes, buffer);
                        });
}

void WebSocketAuthenticator::OnReadDigestComplete(boost::system::error_code const& error, std::size_t, Buffer buffer)
{
    if (error) {
        Complete(false);
        return;
    }
    std::string answer;
    try {
        // A malformed challenge, a failing random source or a value that
        // could inject fields all end the login as refused.
        auto info = Web::Digest::Helpers::ProcessDigestInfo(boost::beast::buffers_to_string(buffer->data()));
        info.cnonce = Web::Digest::Helpers::GenerateNonce();
        // The nonce count is fixed at the first value, because each login answers a single
        // challenge.
        info.nc = "00000001";
        info.username = m_userName;
        // The digest is computed for the GET method, with the websocket target as the uri.
        info.response = Web::Digest::Helpers::CalculateDigestResponse(info, m_userName, m_password, "GET", m_uri);
        answer = Web::Digest::Helpers::BuildDigestAnswer(info);
    } catch (std::exception const& failure) {
        TryWriteLogRecord(QZLS_WARN, [&] { return std::string("WebSocketAuthenticator - ") + failure.what(); });
        Complete(false);
        return;
    }
    WriteDigestResponse(std::move(buffer), answer);
}

void WebSocketAuthenticator::WriteDigestResponse(Buffer buffer, std::string const& answer)
{
    // The challenge bytes are dropped and the answer is copied into the same buffer. The write
    // handler captures the buffer, so it outlives the write.
    buffer->consume(buffer->size());
    buffer->commit(boost::asio::buffer_copy(buffer->prepare(answer.size()), boost::asio::buffer(answer)));
    auto bytes = buffer->data();
    // AsyncWrite takes a mutable_buffer, hence the const_cast. The wrappers convert it back to a
    // const_buffer and only read from it.
    m_socket->AsyncWrite(m_strand, boost::asio::mutable_buffer(const_cast<void*>(bytes.data()), bytes.size()),
                         [self = shared_from_this(), buffer](boost::system::error_code const& error, std::size_t) {
                             self->OnWriteDigestResponseComplete(error, buffer);
                         });
}

void WebSocketAuthenticator::OnWriteDigestResponseComplete(boost::system::error_code const& error, Buffer buffer)
{
    if (error) {
        Complete(false);
        return;
    }
    ReadResult(std::move(buffer));
}

void WebSocketAuthenticator::ReadResult(Buffer buffer)
{
    // The buffer is emptied so that the verdict is read into a clean buffer.
    buffer->consume(buffer->size());
    m_socket->AsyncRead(m_strand, *buffer,
                        [self = shared_from_this(), buffer](boost::system::error_code const& error, std::size_t) {
                            self->OnReadResultComplete(error, buffer);
                        });
}

void WebSocketAuthenticator::OnReadResultComplete(boost::system::error_code const& error, Buffer buffer)
{
    if (error) {
        Complete(false);
        return;
    }
    // Only a message whose whole text is exactly Success counts as accepted; anything else is a
    // refusal.
    Complete(boost::beast::buffers_to_string(buffer->data()) == "Success");
}

} // namespace Halvoran::Application::Core
