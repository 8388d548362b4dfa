#include "network/server/Listen.h"

namespace qor::protocol::network::server {

void Listen(boost::asio::ip::tcp::acceptor& acceptor, unsigned short port)
{
    acceptor.open(boost::asio::ip::tcp::v4());
    acceptor.set_option(boost::asio::socket_base::reuse_address(true));
    acceptor.bind(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::any(), port));
    acceptor.listen(4096);
}

} // namespace qor::protocol::network::server
