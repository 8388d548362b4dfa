// A plain socket to a server on 127.0.0.1 whose reads are bounded in time,
// so a test fails rather than hangs when the server never answers. The
// socket is made on construction: connecting needs no further descriptor.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace qor::protocol::testing {

class LoopbackPeer {
public:
    // A send still blocked after 30 s returns what went, so that a test ends
    // even when the server stops reading.
    LoopbackPeer() : fd_(::socket(AF_INET, SOCK_STREAM, 0))
    {
        timeval const wait{30, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    }
    LoopbackPeer(LoopbackPeer const&) = delete;
    LoopbackPeer& operator=(LoopbackPeer const&) = delete;
    ~LoopbackPeer() { Close(); }
    bool Connect(unsigned short port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd_, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0;
    }
    // Before Connect: how much of an answer the system takes in for a peer
    // that does not read.
    void SetReceiveBuffer(int bytes) { ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }
    // False once the connection can no longer send (the server closed it).
    bool Send(std::string const& bytes, bool shutdown)
    {
        bool const sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
        if (shutdown)
            ::shutdown(fd_, SHUT_WR);
        return sent;
    }
    // What arrives within `wait` (until the server closes, or the wait ends),
    // read at most `chunk` bytes at a time with `pause` after each read (a
    // slow reader).
    std::string Receive(std::chrono::milliseconds wait, std::size_t chunk = 256,
                        std::chrono::milliseconds pause = std::chrono::milliseconds(0))
    {
        std::string received;
        std::string buffer(chunk, '\0');
        auto const end = std::chrono::steady_clock::now() + wait;
        for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
            pollfd ready{fd_, POLLIN, 0};
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
            if (::poll(&ready, 1, static_cast<int>(left) + 1) != 1)
                break;
            auto const length = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (length <= 0) {
                ended_ = true;
                reset_ = length < 0;
                break;
            }
            received.append(buffer, 0, static_cast<std::size_t>(length));
            std::this_thread::sleep_for(pause);
        }
        return received;
    }
    // Whether the server closed the connection within `wait`; what arrives
    // meanwhile is read and dropped.
    bool Closed(std::chrono::milliseconds wait)
    {
        Receive(wait, 4096);
        return ended_;
    }
    // Whether a Receive met the end of the stream: the server's orderly close,
    // not a reset.
    bool EndedInOrder() const { return ended_ && !reset_; }
    // Whether bytes arrive within `wait`; they are left unread.
    bool Readable(std::chrono::milliseconds wait)
    {
        pollfd ready{fd_, POLLIN, 0};
        return ::poll(&ready, 1, static_cast<int>(wait.count())) == 1;
    }
    // Whether the server reset the connection within `wait`, with what it
    // sent before unread: a server that closes with bytes of its peer unread
    // resets the connection.
    bool WasReset(std::chrono::milliseconds wait)
    {
        pollfd hangup{fd_, 0, 0};
        return ::poll(&hangup, 1, static_cast<int>(wait.count())) == 1 && (hangup.revents & (POLLHUP | POLLERR)) != 0;
    }
    // Ends the connection with a reset rather than an orderly close.
    void Reset()
    {
        linger const abort{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        Close();
    }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    bool ended_ = false;
    bool reset_ = false;
};

} // namespace qor::protocol::testing
