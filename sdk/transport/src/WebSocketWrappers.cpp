/*
 * Wraps Boost.Beast websocket streams behind the IWebSocket interface, in a plain form and a TLS
 * form. Both forms forward each operation through the shared Ops template and bind every
 * completion to the caller's strand. The plain form sits on FramedSocket. When a whole binary
 * message is ready, its reads take it straight from that socket's buffer; otherwise they fall back
 * to the stream. The TLS form sits on WatchedSocket, verifies the server certificate against the
 * default paths, and reads only through the stream.
 */
#include <halvoran/application/core/WebSocketWrappers.h>

#include "FramedSocket.h"

#include <halvoran/application/core/LogRecord.h>
#include <halvoran/application/core/ssl/CertificateStore.h>

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/x509_vfy.h>

#include <stdexcept>

namespace Halvoran::Application::Core {

namespace {

namespace websocket = boost::beast::websocket;

// A plain stream closes as its socket does.
template <typename Handler>
void async_teardown(boost::beast::role_type role, FramedSocket& socket, Handler&& handler)
{
    // Beast's websocket close finds this overload through argument-dependent lookup on
    // FramedSocket, and it passes the teardown on to the socket beneath.
    async_teardown(role, socket.next_layer(), std::forward<Handler>(handler));
}

template <typename Stream>
void Configure(Stream& stream)
{
    // A message larger than kMaxReceivedMessage fails the read instead of growing the buffer
    // further.
    stream.read_message_max(kMaxReceivedMessage);
}

// Shared bodies of the two wrappers: they differ only in the stream type.
template <typename Stream>
struct Ops {
    static void SetControlCallback(Stream& stream, ControlCallback callback)
    {
        // Called from inside a read, whose handlers already run on the strand.
        stream.control_callback([callback = std::move(callback)](websocket::frame_type kind,
                                                                 boost::beast::string_view payload) {
            // The payload is rewrapped as a boost::string_view over the same bytes, so it is not
            // copied.
            callback(kind, boost::string_view(payload.data(), payload.size()));
        });
    }
    static void AsyncRead(Stream& stream, Strand& strand, boost::beast::flat_buffer& buffer, IoCallback callback)
    {
        stream.async_read(buffer, boost::asio::bind_executor(strand, std::move(callback)));
    }
    static void AsyncWrite(Stream& stream, Strand& strand, std::vector<boost::asio::const_buffer> const& buffers,
                           IoCallback callback)
    {
        stream.async_write(buffers, boost::asio::bind_executor(strand, std::move(callback)));
    }
    static void AsyncWrite(Stream& stream, Strand& strand, boost::asio::mutable_buffer buffer, IoCallback callback)
    {
        // Beast writes from const buffers, so the mutable buffer is converted before the write.
        stream.async_write(boost::asio::const_buffer(buffer), boost::asio::bind_executor(strand, std::move(callback)));
    }
    static void AsyncHandshake(Stream& stream, Strand& strand, std::string const& host, std::string const& target,
                               DoneCallback callback)
    {
        stream.async_handshake(host, target, boost::asio::bind_executor(strand, std::move(callback)));
    }
    static void AsyncClose(Stream& stream, Strand& strand, websocket::close_code code, DoneCallback callback)
    {
        stream.async_close(websocket::close_reason(code), boost::asio::bind_executor(strand, std::move(callback)));
    }
    static void AsyncPing(Stream& stream, Strand& strand, boost::beast::static_string<125> const& payload,
                          DoneCallback callback)
    {
        // The payload is copied into ping_data, which holds at most 125 bytes, the limit for
        // websocket control frames.
        websocket::ping_data data(payload.data(), payload.size());
        stream.async_ping(data, boost::asio::bind_executor(strand, std::move(callback)));
    }
};

using PlainOps = Ops<websocket::stream<FramedSocket>>;
using SecureOps = Ops<websocket::stream<boost::beast::ssl_stream<WatchedSocket>>>;

} // namespace

// Owns the websocket stream over FramedSocket that every plain operation uses.
struct WebSocket::Stream {
    explicit Stream(boost::asio::io_context& context) : ws(context) {}
    websocket::stream<FramedSocket> ws;
};

struct SecureWebSocket::Stream {
    Stream(boost::asio::io_context& context, boost::asio::ssl::context& ssl) : ws(context, ssl) {}
    websocket::stream<boost::beast::ssl_stream<WatchedSocket>> ws;
};

WebSocket::WebSocket(boost::asio::io_context& context) : m_stream(std::make_unique<Stream>(context))
{
    Configure(m_stream->ws);
}

WebSocket::~WebSocket() = default;

// ws.next_layer() is the FramedSocket, and its next layer is the TCP socket.
TcpSocket& WebSocket::GetLowestLayer() { return m_stream->ws.next_layer().next_layer(); }
void WebSocket::SetControlCallback(Strand&, ControlCallback callback)
{
    PlainOps::SetControlCallback(m_stream->ws, std::move(callback));
}
void WebSocket::SetSocketReadCallback(std::function<void()> callback)
{
    m_stream->ws.next_layer().next_layer().SetReadCallback(std::move(callback));
}
void WebSocket::SetBinary(bool binary) { m_stream->ws.binary(binary); }
// Fills buffer only when the front of the socket's buffer holds a complete message within
// kMaxReceivedMessage; otherwise it returns false.
bool WebSocket::TryReadBuffered(boost::beast::flat_buffer& buffer)
{
    auto& framed = m_stream->ws.next_layer();
    if (framed.Classify(kMaxReceivedMessage) != FramedSocket::Front::Message) {
        return false;
    }
    framed.TakeMessage(buffer);
    return true;
}
void WebSocket::AsyncRead(Strand& strand, boost::beast::flat_buffer& buffer, IoCallback callback)
{
    ReadFromFront(strand, buffer, std::move(callback), false);
}

// Binary messages are gathered and taken whole from the socket's buffer;
// the stream reads everything else.
void WebSocket::ReadFromFront(Strand& strand, boost::beast::flat_buffer& buffer, IoCallback callback,
                              bool continuation)
{
    auto& framed = m_stream->ws.next_layer();
    // Message takes a whole buffered message. Partial reads more into the socket and classifies
    // again. Other hands the read to the Beast stream.
    switch (framed.Classify(kMaxReceivedMessage)) {
    case FramedSocket::Front::Message:
        framed.TakeMessage(buffer);
        // On the first pass the callback is posted rather than called, so it never runs inside the
        // caller's AsyncRead. After a Fill, the code already runs in a completion on the strand,
        // so the callback is called directly.
        if (continuation) {
            callback({}, buffer.size());
        } else {
            boost::asio::post(strand, [callback = std::move(callback), size = buffer.size()] { callback({}, size); });
        }
        return;
    case FramedSocket::Front::Partial:
        // The lambda keeps references to this, strand and buffer, so all three must stay alive
        // until the callback runs.
        framed.Fill(strand, [this, &strand, &buffer, callback = std::move(callback)](
                                boost::system::error_code const& error) mutable {
            if (error) {
                callback(error, 0);
            } else if (m_stream->ws.next_layer().StreamReadDuringFill()) {
                // A close reads for the peer's answer: this read waits behind it.
                PlainOps::AsyncRead(m_stream->ws, strand, buffer, std::move(callback));
            } else {
                ReadFromFront(strand, buffer, std::move(callback), true);
            }
        });
        return;
    case FramedSocket::Front::Other:
        PlainOps::AsyncRead(m_stream->ws, strand, buffer, std::move(callback));
        return;
    }
}
void WebSocket::AsyncWrite(Strand& strand, std::vector<boost::asio::const_buffer> const& buffers, IoCallback callback)
{
    PlainOps::AsyncWrite(m_stream->ws, strand, buffers, std::move(callback));
}
void WebSocket::AsyncWrite(Strand& strand, boost::asio::mutable_buffer buffer, IoCallback callback)
{
    PlainOps::AsyncWrite(m_stream->ws, strand, buffer, std::move(callback));
}
void WebSocket::AsyncHandshake(Strand& strand, std::string host, std::string target, DoneCallback callback)
{
    PlainOps::AsyncHandshake(m_stream->ws, strand, host, target, std::move(callback));
}
void WebSocket::AsyncClose(Strand& strand, websocket::close_code code, DoneCallback callback)
{
    PlainOps::AsyncClose(m_stream->ws, strand, code, std::move(callback));
}
void WebSocket::AsyncPing(Strand& strand, boost::beast::static_string<125> payload, DoneCallback callback)
{
    PlainOps::AsyncPing(m_stream->ws, strand, payload, std::move(callback));
}
bool WebSocket::IsOpen() const { return m_stream->ws.is_open(); }
bool WebSocket::IsSecure() const { return false; }
// A plain socket has no TLS layer, and IsSecure returning false keeps the setup from calling this.
void WebSocket::AsyncSSLHandshake(Strand&, DoneCallback)
{
    throw std::runtime_error("Attempted SSL handshake on non-SSL websocket");
}

// m_stream is built with a reference to m_context. The context must therefore be created first and
// must live as long as the stream.
SecureWebSocket::SecureWebSocket(boost::asio::io_context& context)
    : m_context(CreateSSLContext()), m_stream(std::make_unique<Stream>(context, m_context))
{
    Configure(m_stream->ws);
}

boost::asio::ssl::context SecureWebSocket::CreateSSLContext()
{
    // Sets up TLS with compression off, the default trust-store paths and peer verification. Each
    // certificate check goes through VerifyCallback.
    boost::asio::ssl::context context(boost::asio::ssl::context::tls);
    context.set_options(boost::asio::ssl::context::no_compression);
    Ssl::SetDefaultVerifyPaths(context);
    context.set_verify_mode(boost::asio::ssl::verify_peer);
    context.set_verify_callback(&SecureWebSocket::VerifyCallback);
    return context;
}

// A preverified certificate passes unchanged. A failure with no error code is refused silently.
// Any other failure is refused and its reason is logged.
bool SecureWebSocket::VerifyCallback(bool preverified, boost::asio::ssl::verify_context& context)
{
    if (preverified) {
        return true;
    }
    int const error = X509_STORE_CTX_get_error(context.native_handle());
    if (error == 0) {
        return false;
    }
    WriteLogRecord(QZLS_WARN, [&] {
        std::string text = "Secure websocket failed to verify certificate: ";
        if (char const* reason = X509_verify_cert_error_string(error)) {
            text += reason;
        }
        return text;
    });
    return false;
}

SecureWebSocket::~SecureWebSocket() = default;

// Unlike the plain form, the lowest layer is found with get_lowest_layer through the TLS stream.
TcpSocket& SecureWebSocket::GetLowestLayer() { return boost::beast::get_lowest_layer(m_stream->ws); }
void SecureWebSocket::SetControlCallback(Strand&, ControlCallback callback)
{
    SecureOps::SetControlCallback(m_stream->ws, std::move(callback));
}
void SecureWebSocket::SetSocketReadCallback(std::function<void()> callback)
{
    m_stream->ws.next_layer().next_layer().SetReadCallback(std::move(callback));
}
void SecureWebSocket::SetBinary(bool binary) { m_stream->ws.binary(binary); }
// There is no front-buffer shortcut here: every read goes through the Beast stream.
void SecureWebSocket::AsyncRead(Strand& strand, boost::beast::flat_buffer& buffer, IoCallback callback)
{
    SecureOps::AsyncRead(m_stream->ws, strand, buffer, std::move(callback));
}
void SecureWebSocket::AsyncWrite(Strand& strand, std::vector<boost::asio::const_buffer> const& buffers,
                                 IoCallback callback)
{
    SecureOps::AsyncWrite(m_stream->ws, strand, buffers, std::move(callback));
}
void SecureWebSocket::AsyncWrite(Strand& strand, boost::asio::mutable_buffer buffer, IoCallback callback)
{
    SecureOps::AsyncWrite(m_stream->ws, strand, buffer, std::move(callback));
}
void SecureWebSocket::AsyncHandshake(Strand& strand, std::string host, std::string target, DoneCallback callback)
{
    SecureOps::AsyncHandshake(m_stream->ws, strand, host, target, std::move(callback));
}
void SecureWebSocket::AsyncClose(Strand& strand, websocket::close_code code, DoneCallback callback)
{
    SecureOps::AsyncClose(m_stream->ws, strand, code, std::move(callback));
}
void SecureWebSocket::AsyncPing(Strand& strand, boost::beast::static_string<125> payload, DoneCallback callback)
{
    SecureOps::AsyncPing(m_stream->ws, strand, payload, std::move(callback));
}
bool SecureWebSocket::IsOpen() const { return m_stream->ws.is_open(); }
bool SecureWebSocket::IsSecure() const { return true; }
// Runs the TLS handshake in the client role on the TLS stream, which lies below the websocket
// layer.
void SecureWebSocket::AsyncSSLHandshake(Strand& strand, DoneCallback callback)
{
    m_stream->ws.next_layer().async_handshake(boost::asio::ssl::stream_base::client,
                                          boost::asio::bind_executor(strand, std::move(callback)));
}

} // namespace Halvoran::Application::Core
