// Sender: delivers one buffer per Send to a TCP server over a connection of
// its own (resolve, connect, write everything, close) and reports the
// outcome to that Send's callback: an empty text on success (the bytes were
// handed to the system), the failure's text otherwise. Every failure of every
// Send reaches its callback once; each step is limited to 15 seconds.
//
// Runs on the caller's io_context; no lock. Issue the next Send from the
// previous callback or after it, never while a send is in flight. Destroying
// the handle lets a send in flight finish, and its callback still fires.
#pragma once

#include "qor/protocol/Export.h"

#include <qor/container/Buffer.h>

#include <boost/asio/io_context.hpp>

#include <functional>
#include <memory>
#include <string>

namespace qor::protocol::network::tcp {

class QOR_PROTOCOL_API Sender {
public:
    class Impl;

    Sender(std::string const& host, unsigned short port, boost::asio::io_context& context);
    Sender(Sender const&) = delete;
    Sender& operator=(Sender const&) = delete;
    virtual ~Sender();

    void Send(std::shared_ptr<qor::container::Buffer> buffer, std::function<void(std::string const&)> callback);

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace qor::protocol::network::tcp
