// Client: HTTP/1.1 exchanges with one host and port over TCP or TLS, on the
// caller's io_context.
//
// Each Send is one exchange on a connection of its own: the request is
// written as it stands (set Host and the other fields yourself), the header
// is read up to its empty line (at most 64 KiB) and then exactly the body
// that Content-Length announces (at most MaxBodySize). A body that
// Content-Length does not delimit (chunked or ended by the close) is an
// error, and so is one cut short; responses that carry no body (to HEAD, 1xx,
// 204, 304) are complete after the header.
//
// When the server answers 401 and credentials are set, the exchange is sent
// once more with the Authorization of the server's Basic or Digest challenge
// on a new connection; a second 401 is handed over as it is.
//
// The outcome reaches that Send's callback exactly once: an empty error and
// the response, or the error text and a null response. Callbacks run on a
// thread that runs the context, each in a handler of its own, so an exception
// from a callback leaves the context's run. Exchanges in flight go on when
// the Client is destroyed. Call Send and SetAuthentication on the thread
// that runs the context or while no exchange is in flight.
#pragma once

#include "qor/protocol/Export.h"
#include "qor/protocol/network/http/Request.h"
#include "qor/protocol/network/http/Response.h"
#include "qor/protocol/network/ssl/Flags.h"
#include "qor/protocol/network/ssl/Method.h"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qor::protocol::network::http {

class QOR_PROTOCOL_API Client {
public:
    using Callback = std::function<void(std::string const& error, std::shared_ptr<Response> response)>;
    class Impl;

    static constexpr std::chrono::seconds DefaultTimeout{30};
    static constexpr std::uint64_t MaxBodySize = 256ull << 20;

    // Opens nothing yet. With ssl::Flags::UseTls the server's certificate and
    // name are verified unless ssl::Flags::NoVerifyPeer is set.
    Client(std::string host, unsigned short port, boost::asio::io_context& context,
           std::chrono::seconds timeout = DefaultTimeout, ssl::FlagSet flags = {},
           ssl::Method method = ssl::Method::Tls);
    // The source is left without state: destroy it or assign to it.
    Client(Client&& other) noexcept;
    Client& operator=(Client&& other) noexcept;
    virtual ~Client();

    // Used from the next 401 on.
    void SetAuthentication(std::string const& user, std::string const& password);
    // Starts one exchange and returns at once. Throws std::invalid_argument
    // for a request that cannot be written (CR or LF in its path or fields)
    // and what setting up TLS throws.
    void Send(Request const& request, Callback callback);

    friend void swap(Client& a, Client& b) noexcept { a.impl_.swap(b.impl_); }

private:
    std::shared_ptr<Impl> impl_;
};

// Also reachable by its qualified name, not only through argument lookup.
void swap(Client& a, Client& b) noexcept;

} // namespace qor::protocol::network::http
