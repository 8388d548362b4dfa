#pragma once

// A loopback listener with a backlog of 0 that already holds one
// connection: the next SYN is dropped, so a connect to it hangs until the
// connecting side's time-out.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

class HangingListener {
public:
    explicit HangingListener(boost::asio::io_context& context) : acceptor_(context), waiting_(context)
    {
        using boost::asio::ip::tcp;
        acceptor_.open(tcp::v4());
        acceptor_.bind(tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
        acceptor_.listen(0);
        waiting_.connect(acceptor_.local_endpoint());
    }

    unsigned short Port() const { return acceptor_.local_endpoint().port(); }

private:
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::asio::ip::tcp::socket waiting_;
};
