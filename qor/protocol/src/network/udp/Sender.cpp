/*
 * Sends datagrams to one fixed endpoint through a socket opened for that endpoint's protocol, and
 * reports each send's result to a callback. The completion handler holds the Impl and the buffer,
 * so both stay alive until the send completes, even after the Sender is destroyed.
 */
#include "qor/protocol/network/udp/Sender.h"

#include <utility>

namespace qor::protocol::network::udp {

class Sender::Impl : public std::enable_shared_from_this<Sender::Impl> {
public:
    Impl(boost::asio::io_context& context, boost::asio::ip::udp::endpoint endpoint)
        : endpoint_(std::move(endpoint))
        , socket_(context, endpoint_.protocol())
    {
    }

    void Send(std::shared_ptr<qor::container::Buffer> buffer, Callback callback)
    {
        auto const bytes = boost::asio::buffer(buffer->GetData(), buffer->GetSize());
        socket_.async_send_to(bytes, endpoint_,
                              [self = shared_from_this(), buffer = std::move(buffer),
                               callback = std::move(callback)](boost::system::error_code const& error, std::size_t) {
                                  // Only the error is reported; the count of bytes sent is
                                  // dropped.
                                  callback(error ? error : boost::system::error_code());
                              });
    }

private:
    boost::asio::ip::udp::endpoint endpoint_;
    boost::asio::ip::udp::socket socket_;
};

Sender::Sender(boost::asio::io_context& context, boost::asio::ip::udp::endpoint endpoint)
    : impl_(std::make_shared<Impl>(context, std::move(endpoint)))
{
}

Sender::Sender(boost::asio::io_context& context, boost::asio::ip::address address, unsigned short port)
    : Sender(context, boost::asio::ip::udp::endpoint(std::move(address), port))
{
}

Sender::~Sender() = default;

void Sender::Send(std::shared_ptr<qor::container::Buffer> buffer, Callback callback)
{
    impl_->Send(std::move(buffer), std::move(callback));
}

} // namespace qor::protocol::network::udp
