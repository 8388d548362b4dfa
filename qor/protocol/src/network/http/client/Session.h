// Session: one HTTP exchange on a stream socket of its own: write the
// request, read the header and the Content-Length body, hand the outcome to
// the callback once, close.
#pragma once

#include "qor/protocol/network/http/Client.h"
#include "qor/protocol/network/tcp/Socket.h"

#include <optional>

namespace qor::protocol::network::http::client {

class Session : public tcp::Socket<Session>, public std::enable_shared_from_this<Session> {
public:
    Session(std::string host, unsigned short port, boost::asio::io_context& context, std::chrono::seconds timeout,
            ssl::FlagSet flags, ssl::Method method);
    ~Session() override;

    void OnWrite() override;
    void OnRead(std::shared_ptr<qor::container::Buffer> buffer) override;
    void OnConnect() override;
    void OnError(std::string const& error) override;

    // Keeps the request and callback and starts connecting. Throws
    // std::invalid_argument for a request that cannot be written.
    void Send(Request const& request, Client::Callback callback);

private:
    void OnHeader(std::shared_ptr<qor::container::Buffer> const& buffer);
    void Finish(std::string const& error, std::shared_ptr<Response> response);

    boost::asio::io_context& context_;
    std::string host_;
    unsigned short port_;
    Request request_;
    std::shared_ptr<qor::container::Buffer> wire_;
    Client::Callback callback_;
    std::optional<response::Header> header_;
    std::uint64_t body_size_ = 0;
    bool finished_ = false;
};

} // namespace qor::protocol::network::http::client
