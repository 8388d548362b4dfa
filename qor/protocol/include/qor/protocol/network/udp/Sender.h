// Sender: sends each given buffer as one UDP datagram to a fixed endpoint,
// on the caller's io_context, and reports each outcome to its own callback.
//
// Sending does not copy: the pending send holds the buffer, the callback and
// the implementation until it completes, so the handle may be destroyed while
// sends are pending. Sends are neither queued nor ordered; with several
// threads running the context their callbacks may run at the same time.
#pragma once

#include "qor/protocol/Export.h"

#include <qor/container/Buffer.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/system/error_code.hpp>

#include <functional>
#include <memory>

namespace qor::protocol::network::udp {

class QOR_PROTOCOL_API Sender {
public:
    using Callback = std::function<void(boost::system::error_code const& error)>;
    class Impl;

    // Opens a socket for the endpoint's protocol; throws
    // boost::system::system_error ("open") when that fails.
    Sender(boost::asio::io_context& context, boost::asio::ip::udp::endpoint endpoint);
    Sender(boost::asio::io_context& context, boost::asio::ip::address address, unsigned short port);
    Sender(Sender const&) = delete;
    Sender& operator=(Sender const&) = delete;
    virtual ~Sender();

    // Starts sending the buffer's bytes as one datagram and returns at once.
    // `buffer` must not be null nor `callback` empty.
    void Send(std::shared_ptr<qor::container::Buffer> buffer, Callback callback);

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace qor::protocol::network::udp
