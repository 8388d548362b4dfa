// Receiver: receives UDP datagrams on a port of every IPv4 interface,
// optionally joined to one multicast group, on the caller's io_context.
//
// Every datagram, and every receive failure, reaches the one callback with
// the sender's endpoint; the callback's Operation decides whether the next
// datagram is awaited. A datagram longer than the receive buffer is handed
// over cut to the buffer's size together with the error
// boost::asio::error::message_size, so truncation is never silent.
//
// The receiver starts no thread: the callback runs on a thread that runs the
// context, never twice at the same time. Each pending receive holds the
// implementation, so the handle may be destroyed at any time; the pending
// receive then ends with operation_aborted, which still reaches the callback.
#pragma once

#include "qor/protocol/Export.h"
#include "qor/protocol/network/udp/Operation.h"

#include <qor/container/Buffer.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/optional.hpp>
#include <boost/system/error_code.hpp>

#include <cstddef>
#include <functional>
#include <memory>

namespace qor::protocol::network::udp {

class QOR_PROTOCOL_API Receiver {
public:
    using Callback = std::function<Operation(boost::system::error_code const& error,
                                             std::shared_ptr<qor::container::Buffer> buffer,
                                             boost::asio::ip::udp::endpoint sender)>;
    class Impl;

    // Binds 0.0.0.0:port with SO_REUSEADDR and joins `group` when given.
    // Throws boost::system::system_error naming the failed step ("open",
    // "set_option" or "bind"). Receives nothing before Start.
    Receiver(boost::asio::io_context& context, unsigned short port,
             boost::optional<boost::asio::ip::address> group, std::size_t size, Callback callback);
    Receiver(Receiver const&) = delete;
    Receiver& operator=(Receiver const&) = delete;
    // Closes the socket; never throws.
    virtual ~Receiver();

    // Starts the receive loop. A receiver runs one loop: later calls do nothing.
    void Start();

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace qor::protocol::network::udp
