// The two streams behind IWebSocket: WebSocket (plain TCP) and
// SecureWebSocket (TLS, verifying the server against the root store).
#pragma once

#include <halvoran/application/core/IWebSocket.h>

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/verify_context.hpp>
#include <boost/beast/core/buffered_read_stream.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace Halvoran::Application::Core {

// The TCP socket beneath both streams. It reports each read it starts: the
// layers above read from it only once they hold no whole message, so the
// session learns there that what it has read is all there is for now.
class WatchedSocket : public TcpSocket {
public:
    using TcpSocket::TcpSocket;

    void SetReadCallback(std::function<void()> callback) { m_onRead = std::move(callback); }

    template <typename MutableBuffers, typename Token>
    auto async_read_some(MutableBuffers const& buffers, Token&& token)
    {
        if (m_onRead) {
            m_onRead();
        }
        return TcpSocket::async_read_some(buffers, std::forward<Token>(token));
    }

private:
    std::function<void()> m_onRead;
};

// The socket beneath a plain WebSocket stream, with a read buffer: the frame
// layer reads small frames 1536 bytes at a time, while this layer takes up to
// 64 KiB, or what the socket has, in one call and serves those reads from
// memory.
using BufferedSocket = boost::beast::buffered_read_stream<WatchedSocket, boost::beast::flat_buffer>;

class WebSocket : public IWebSocket {
public:
    explicit WebSocket(boost::asio::io_context& context);

    TcpSocket& GetLowestLayer() override;
    void SetControlCallback(Strand& strand, ControlCallback callback) override;
    void SetSocketReadCallback(std::function<void()> callback) override;
    void SetBinary(bool binary) override;
    void AsyncRead(Strand& strand, boost::beast::flat_buffer& buffer, IoCallback callback) override;
    void AsyncWrite(Strand& strand, std::vector<boost::asio::const_buffer> const& buffers,
                    IoCallback callback) override;
    void AsyncWrite(Strand& strand, boost::asio::mutable_buffer buffer, IoCallback callback) override;
    void AsyncHandshake(Strand& strand, std::string host, std::string target, DoneCallback callback) override;
    void AsyncClose(Strand& strand, boost::beast::websocket::close_code code, DoneCallback callback) override;
    void AsyncPing(Strand& strand, boost::beast::static_string<125> payload, DoneCallback callback) override;
    bool IsOpen() const override;
    bool IsSecure() const override;
    // Throws std::runtime_error: a plain stream has no TLS layer.
    void AsyncSSLHandshake(Strand& strand, DoneCallback callback) override;

private:
    boost::beast::websocket::stream<BufferedSocket> m_stream;
};

class SecureWebSocket : public IWebSocket {
public:
    explicit SecureWebSocket(boost::asio::io_context& context);

    // TLS_method, no compression, peer verification against the root store.
    static boost::asio::ssl::context CreateSSLContext();
    // Keeps OpenSSL's judgement; logs why a certificate failed.
    static bool VerifyCallback(bool preverified, boost::asio::ssl::verify_context& context);

    TcpSocket& GetLowestLayer() override;
    void SetControlCallback(Strand& strand, ControlCallback callback) override;
    void SetSocketReadCallback(std::function<void()> callback) override;
    void SetBinary(bool binary) override;
    void AsyncRead(Strand& strand, boost::beast::flat_buffer& buffer, IoCallback callback) override;
    void AsyncWrite(Strand& strand, std::vector<boost::asio::const_buffer> const& buffers,
                    IoCallback callback) override;
    void AsyncWrite(Strand& strand, boost::asio::mutable_buffer buffer, IoCallback callback) override;
    void AsyncHandshake(Strand& strand, std::string host, std::string target, DoneCallback callback) override;
    void AsyncClose(Strand& strand, boost::beast::websocket::close_code code, DoneCallback callback) override;
    void AsyncPing(Strand& strand, boost::beast::static_string<125> payload, DoneCallback callback) override;
    bool IsOpen() const override;
    bool IsSecure() const override;
    void AsyncSSLHandshake(Strand& strand, DoneCallback callback) override;

private:
    boost::asio::ssl::context m_context;
    boost::beast::websocket::stream<boost::beast::ssl_stream<WatchedSocket>> m_stream;
};

} // namespace Halvoran::Application::Core
