/*
 * Receives UDP datagrams on a port, optionally joined to a multicast group, and passes each one to
 * a callback with its sender. The constructor opens, binds and joins through Setup. Start begins
 * the receive loop only once. Each receive copies the datagram out of one reused buffer, so the
 * buffer can be filled again at once. Operation::Continue from the callback keeps the loop going
 * and anything else stops it, while an error ends the loop after it is reported. The destructor
 * closes the socket, which aborts a pending receive; the shared Impl lives on in that handler.
 */
#include "qor/protocol/network/udp/Receiver.h"

#include <qor/logging/Logger.h>

#include <boost/asio/ip/multicast.hpp>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

namespace qor::protocol::network::udp {

namespace {

// Kept for the library's set of named loggers; the receiver writes no records.
qor::logging::Logger const logger{"qor.protocol.network.udp.Receiver"};

} // namespace

class Receiver::Impl : public std::enable_shared_from_this<Receiver::Impl> {
public:
    Impl(boost::asio::io_context& context, unsigned short port, boost::optional<boost::asio::ip::address> group,
         std::size_t size, Callback callback)
        : socket_(context)
        , port_(port)
        , buffer_(std::make_shared<qor::container::Buffer>(static_cast<unsigned int>(size)))
        , group_(std::move(group))
        , callback_(std::move(callback))
    {
    }

    void Setup()
    {
        // Binds to every IPv4 interface. reuse_address is set before bind, so other sockets that
        // also set it can bind the same port.
        boost::asio::ip::udp::endpoint const local(boost::asio::ip::address_v4::any(), port_);
        socket_.open(local.protocol());
        socket_.set_option(boost::asio::socket_base::reuse_address(true));
        socket_.bind(local);
        if (group_)
            socket_.set_option(boost::asio::ip::multicast::join_group(*group_));
    }

    void Start()
    {
        // exchange returns the old flag, so only the first Start launches the loop; later calls do
        // nothing.
        if (!started_.exchange(true))
            Receive();
    }

    void Receive()
    {
        // MSG_TRUNC makes the kernel return a datagram's full length even when
        // only part of it fits, which is how a cut datagram is told apart.
        socket_.async_receive_from(
            boost::asio::buffer(buffer_->GetWritableData(), buffer_->GetSize()), sender_, MSG_TRUNC,
            [self = shared_from_this()](boost::system::error_code const& error, std::size_t length) {
                self->OnReceive(error, length);
            });
    }

    void Close() noexcept
    {
        boost::system::error_code ignored;
        socket_.close(ignored);
    }

private:
    void OnReceive(boost::system::error_code const& error, std::size_t length)
    {
        if (error) {
            // Errors, including the abort that a close causes, reach the callback with no data and
            // an empty endpoint, and no new receive is started.
            callback_(error, nullptr, boost::asio::ip::udp::endpoint());
            return;
        }
        auto const capacity = static_cast<std::size_t>(buffer_->GetSize());
        // Example: a 1500-byte datagram arriving in a 1024-byte buffer reports length 1500; 1024
        // bytes are kept and the outcome is message_size.
        auto const kept = std::min(length, capacity);
        auto const* data = reinterpret_cast<char const*>(buffer_->GetData());
        auto datagram = std::make_shared<qor::container::Buffer>(std::string(data, kept));
        boost::system::error_code const outcome =
            length > capacity ? boost::system::error_code(boost::asio::error::message_size) : boost::system::error_code();
        if (callback_(outcome, std::move(datagram), sender_) == Operation::Continue)
            Receive();
    }

    boost::asio::ip::udp::socket socket_;
    unsigned short port_;
    std::shared_ptr<qor::container::Buffer> buffer_;
    // Each receive overwrites this with the datagram's source.
    boost::asio::ip::udp::endpoint sender_{boost::asio::ip::address_v4::any(), 0};
    boost::optional<boost::asio::ip::address> group_;
    Callback callback_;
    std::atomic<bool> started_{false};
};

Receiver::Receiver(boost::asio::io_context& context, unsigned short port,
                   boost::optional<boost::asio::ip::address> group, std::size_t size, Callback callback)
    : impl_(std::make_shared<Impl>(context, port, std::move(group), size, std::move(callback)))
{
    impl_->Setup();
}

Receiver::~Receiver()
{
    impl_->Close();
}

void Receiver::Start()
{
    impl_->Start();
}

} // namespace qor::protocol::network::udp
