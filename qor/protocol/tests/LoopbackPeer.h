// A plain socket to a server on 127.0.0.1 whose reads are bounded in time,
// so a test fails rather than hangs when the server never answers. The
// socket is made on construction: connecting needs no further descriptor.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace qor::protocol::testing {

class LoopbackPeer {
public:
    LoopbackPeer() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {}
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
    void Send(std::string const& bytes, bool shutdown)
    {
        ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (shutdown)
            ::shutdown(fd_, SHUT_WR);
    }
    // What arrives within `wait` (until the server closes, or the wait ends).
    std::string Receive(std::chrono::milliseconds wait)
    {
        std::string received;
        auto const end = std::chrono::steady_clock::now() + wait;
        for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
            pollfd ready{fd_, POLLIN, 0};
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
            if (::poll(&ready, 1, static_cast<int>(left) + 1) != 1)
                break;
            char chunk[256];
            auto const length = ::recv(fd_, chunk, sizeof chunk, 0);
            if (length <= 0)
                break;
            received.append(chunk, static_cast<std::size_t>(length));
        }
        return received;
    }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

} // namespace qor::protocol::testing
