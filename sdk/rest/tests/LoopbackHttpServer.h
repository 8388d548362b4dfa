// A one-thread HTTP server on 127.0.0.1 that answers each connection's
// first request with fixed bytes chosen by the request's path, then closes
// the connection. Unknown paths get an empty answer.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <map>
#include <string>
#include <thread>

namespace rest_testing {

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(std::map<std::string, std::string> responses);
    ~LoopbackHttpServer();
    LoopbackHttpServer(LoopbackHttpServer const&) = delete;
    LoopbackHttpServer& operator=(LoopbackHttpServer const&) = delete;

    std::string Url(std::string const& path) const;

private:
    void Serve();

    std::map<std::string, std::string> responses_;
    boost::asio::io_context context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace rest_testing
