/*
 * Runs the loopback server's accept loop on its own thread, which the constructor starts and the
 * destructor stops.
 */
#include "LoopbackHttpServer.h"

#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <istream>

namespace rest_testing {

using boost::asio::ip::tcp;

LoopbackHttpServer::LoopbackHttpServer(std::map<std::string, std::string> responses)
    : responses_(std::move(responses)),
      acceptor_(context_, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0)),
      thread_([this] { Serve(); })
{
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // stop_ is set before the wake-up connect, so the loop sees it as soon as accept returns.
    stop_ = true;
    // Wakes the blocking accept.
    boost::system::error_code error;
    tcp::socket wake(context_);
    wake.connect(acceptor_.local_endpoint(), error);
    thread_.join();
}

std::string LoopbackHttpServer::Url(std::string const& path) const
{
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + path;
}

void LoopbackHttpServer::Serve()
{
    while (!stop_) {
        boost::system::error_code error;
        tcp::socket socket(context_);
        acceptor_.accept(socket, error);
        // On stop, the accepted wake-up connection is dropped and the while test ends the loop.
        if (error || stop_)
            continue;
        boost::asio::streambuf head;
        // Only the head up to the blank line is read; any body is ignored.
        boost::asio::read_until(socket, head, "\r\n\r\n", error);
        if (error)
            continue;
        std::istream lines(&head);
        std::string method, target;
        // The request line is method then target, so the target is the path looked up; an unknown
        // path gets no bytes before shutdown.
        lines >> method >> target;
        auto const found = responses_.find(target);
        if (found != responses_.end())
            boost::asio::write(socket, boost::asio::buffer(found->second), error);
        socket.shutdown(tcp::socket::shutdown_both, error);
    }
}

} // namespace rest_testing
