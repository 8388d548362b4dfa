// WatchedSocket: the TCP socket beneath both client WebSocket streams. It
// reports each read it starts: the layers above read from it only once they
// hold no whole message, so the session learns there that what it has read
// is all there is for now.
#pragma once

#include <halvoran/application/core/IWebSocket.h>

#include <boost/beast/websocket/teardown.hpp>

#include <functional>
#include <utility>

namespace Halvoran::Application::Core {

// Local to the one file that builds the streams, so that no Boost
// instantiation naming it leaves the library.
namespace {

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

// The WebSocket close is that of the TCP socket, found by argument-dependent
// lookup (the session closes only asynchronously).
template <typename Handler>
void async_teardown(boost::beast::role_type role, WatchedSocket& socket, Handler&& handler)
{
    boost::beast::websocket::async_teardown(role, static_cast<TcpSocket&>(socket), std::forward<Handler>(handler));
}

} // namespace

} // namespace Halvoran::Application::Core
