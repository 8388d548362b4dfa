// The two streams behind IWebSocket: WebSocket (plain TCP) and
// SecureWebSocket (TLS, verifying the server against the root store). The
// plain stream reads binary messages itself, straight from its socket's
// buffer, and leaves every other frame to Beast; the TLS stream reads all
// through Beast.
#pragma once

#include <halvoran/application/core/IWebSocket.h>

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/verify_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <memory>

namespace Halvoran::Application::Core {

class WebSocket : public IWebSocket {
public:
    explicit WebSocket(boost::asio::io_context& context);
    ~WebSocket() override;

    TcpSocket& GetLowestLayer() override;
    void SetControlCallback(Strand& strand, ControlCallback callback) override;
    void SetSocketReadCallback(std::function<void()> callback) override;
    void SetBinary(bool binary) override;
    void AsyncRead(Strand& strand, boost::beast::flat_buffer& buffer, IoCallback callback) override;
    bool TryReadBuffered(boost::beast::flat_buffer& buffer) override;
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
    void ReadFromFront(Strand& strand, boost::beast::flat_buffer& buffer, IoCallback callback, bool continuation);

    // The Beast stream, defined with its socket in the source file: the
    // library's instantiations of Boost templates that name them stay local.
    struct Stream;
    std::unique_ptr<Stream> m_stream;
};

class SecureWebSocket : public IWebSocket {
public:
    explicit SecureWebSocket(boost::asio::io_context& context);
    ~SecureWebSocket() override;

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
    struct Stream;
    std::unique_ptr<Stream> m_stream;
};

} // namespace Halvoran::Application::Core
