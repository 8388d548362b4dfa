// IWebSocket: the plain or TLS WebSocket stream behind a session, so that
// set-up and session need not know which. Each operation starts one library
// operation whose callback runs on the caller's strand.
//
// Not thread-safe: its owner calls it only on its strand, with at most one
// read and one message write outstanding.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/static_string.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/system/error_code.hpp>
#include <boost/utility/string_view.hpp>

#include <functional>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;
using TcpSocket = boost::asio::ip::tcp::socket;
using IoCallback = std::function<void(boost::system::error_code const&, std::size_t)>;
using DoneCallback = std::function<void(boost::system::error_code const&)>;
using ControlCallback = std::function<void(boost::beast::websocket::frame_type, boost::string_view)>;

// The most a received message may hold (16 MiB); a longer one fails the read.
inline constexpr std::size_t kMaxReceivedMessage = 16 * 1024 * 1024;

class IWebSocket {
public:
    virtual ~IWebSocket() = default;
    virtual TcpSocket& GetLowestLayer() = 0;
    // Called inside a running read for every ping, pong or close frame.
    virtual void SetControlCallback(Strand& strand, ControlCallback callback) = 0;
    // Called on the strand whenever a read goes to the socket for more bytes:
    // every whole message received before has been read by then.
    virtual void SetSocketReadCallback(std::function<void()> callback) = 0;
    // Kind of the messages written from now on; a new stream writes text.
    virtual void SetBinary(bool binary) = 0;
    virtual void AsyncRead(Strand& strand, boost::beast::flat_buffer& buffer, IoCallback callback) = 0;
    // Takes a whole message already received, if the stream can hand it over
    // without a read; between reads only. False leaves everything to AsyncRead.
    virtual bool TryReadBuffered(boost::beast::flat_buffer&) { return false; }
    // All buffers as one message; their bytes must live until the callback.
    virtual void AsyncWrite(Strand& strand, std::vector<boost::asio::const_buffer> const& buffers,
                            IoCallback callback) = 0;
    virtual void AsyncWrite(Strand& strand, boost::asio::mutable_buffer buffer, IoCallback callback) = 0;
    virtual void AsyncHandshake(Strand& strand, std::string host, std::string target, DoneCallback callback) = 0;
    virtual void AsyncClose(Strand& strand, boost::beast::websocket::close_code code, DoneCallback callback) = 0;
    virtual void AsyncPing(Strand& strand, boost::beast::static_string<125> payload, DoneCallback callback) = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsSecure() const = 0;
    virtual void AsyncSSLHandshake(Strand& strand, DoneCallback callback) = 0;
};

} // namespace Halvoran::Application::Core
