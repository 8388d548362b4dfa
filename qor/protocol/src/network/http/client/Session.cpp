/*
 * Runs one request on a tcp::Socket of its own. Send serializes the request and starts connecting;
 * OnConnect writes the wire text, and OnWrite asks for the head up to its blank line. The first
 * OnRead parses the header and sizes the body, and the second OnRead wraps the body into a
 * Response. Every outcome goes through Finish, which acts only once: it posts the callback to the
 * context and closes the socket.
 */
#include "network/http/client/Session.h"

#include "network/http/SerializeRequest.h"
#include "network/http/client/BodySize.h"

#include <qor/logging/Logger.h>

#include <boost/asio/post.hpp>

namespace qor::protocol::network::http::client {

namespace {

// Kept for the library's set of named loggers; sessions write no records.
qor::logging::Logger const logger{"qor.protocol.network.http.client.session"};

// The byte limit handed to ReadUntil for the head.
constexpr std::size_t HeaderLimit = 64 * 1024;

} // namespace

Session::Session(std::string host, unsigned short port, boost::asio::io_context& context,
                 std::chrono::seconds timeout, ssl::FlagSet flags, ssl::Method method)
    : Socket(context, timeout, flags, method)
    , context_(context)
    , host_(std::move(host))
    , port_(port)
{
}

Session::~Session() = default;

void Session::Send(Request const& request, Client::Callback callback)
{
    // Serialized first, so a request that throws leaves the session unchanged and never connects.
    wire_ = http::client::SerializeRequest(request);
    request_ = request;
    callback_ = std::move(callback);
    Start(host_, port_);
}

void Session::OnConnect()
{
    Write(wire_);
}

void Session::OnWrite()
{
    // The head is requested only while no header has been parsed.
    if (!header_)
        ReadUntil("\r\n\r\n", HeaderLimit);
}

void Session::OnRead(std::shared_ptr<qor::container::Buffer> buffer)
{
    // Reads that complete after Finish are dropped.
    if (finished_)
        return;
    // A missing or empty buffer ends the exchange as a failure.
    if (!buffer || buffer->GetSize() == 0) {
        Finish("Error reading response", nullptr);
        return;
    }
    if (!header_) {
        OnHeader(buffer);
        return;
    }
    // With body_size_ 100, a 60-byte buffer finishes with "the body ended after 60 of 100 bytes".
    // A longer buffer is kept whole.
    if (buffer->GetSize() < body_size_) {
        Finish("Error reading response: the body ended after " + std::to_string(buffer->GetSize()) + " of "
                   + std::to_string(body_size_) + " bytes",
               nullptr);
        return;
    }
    Finish({}, std::make_shared<Response>(std::move(*header_), std::move(buffer)));
}

void Session::OnHeader(std::shared_ptr<qor::container::Buffer> const& buffer)
{
    try {
        header_.emplace(response::Header::Parse(buffer));
        // The request's method is passed because a response to HEAD has no body, whatever
        // Content-Length it shows.
        body_size_ = BodySize(request_.GetMethod(), *header_, Client::MaxBodySize);
    } catch (std::exception const& e) {
        Finish(std::string("Error reading response: ") + e.what(), nullptr);
        return;
    }
    if (body_size_ > 0)
        Read(static_cast<std::size_t>(body_size_));
    else
        Finish({}, std::make_shared<Response>(std::move(*header_), std::make_shared<qor::container::Buffer>()));
}

void Session::OnError(std::string const& error)
{
    Finish(error, nullptr);
}

void Session::Finish(std::string const& error, std::shared_ptr<Response> response)
{
    if (finished_)
        return;
    // Set before anything else, so any later OnRead, OnError or Finish call returns at once.
    finished_ = true;
    // A handler of its own: what the callback throws leaves the context's run
    // instead of being taken for a failure of the exchange.
    boost::asio::post(context_, [callback = std::move(callback_), error, response = std::move(response)] {
        callback(error, response);
    });
    Close();
}

} // namespace qor::protocol::network::http::client
