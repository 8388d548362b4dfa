/*
 * Sends one buffer per call over a TLS connection to a fixed host and port, then reports the
 * outcome. Send stores the buffer and the callback and starts the Socket base connecting.
 * OnConnect writes the buffer; OnWrite closes the connection and reports an empty string; OnError
 * reports the error text. The callback is the only state kept between Send and the report, so a
 * new Send replaces the previous one's.
 */
#include "qor/protocol/network/tcp/Sender.h"

#include "qor/protocol/network/tcp/Socket.h"

#include <utility>

namespace qor::protocol::network::tcp {

class Sender::Impl : public Socket<Sender::Impl>, public std::enable_shared_from_this<Sender::Impl> {
public:
    // Uses the default timeout, no flags and the generic TLS method; the peer stays fixed for the
    // object's lifetime.
    Impl(std::string host, unsigned short port, boost::asio::io_context& context)
        : Socket(context, DefaultTimeout, FlagSet{}, ssl::Method::Tls)
        , host_(std::move(host))
        , port_(port)
    {
    }

    void Send(std::shared_ptr<qor::container::Buffer> buffer, std::function<void(std::string const&)> callback)
    {
        callback_ = std::move(callback);
        buffer_ = std::move(buffer);
        Start(host_, port_);
    }

    void OnWrite() override
    {
        // Closed first: the callback may already start the next Send.
        Close();
        Notify(std::string());
    }
    // Nothing is read back: the send is done once the write completes.
    void OnRead(std::shared_ptr<qor::container::Buffer>) override {}
    void OnConnect() override { Write(buffer_); }
    void Start(std::string const& host, unsigned short port) override { Socket::Start(host, port); }
    void OnError(std::string const& error) override { Notify(error); }

private:
    // Calls a copy: the callback may start the next Send, which replaces it.
    void Notify(std::string const& outcome)
    {
        auto const callback = callback_;
        callback(outcome);
    }

    std::string host_;
    unsigned short port_;
    std::shared_ptr<qor::container::Buffer> buffer_;
    std::function<void(std::string const&)> callback_;
};

Sender::Sender(std::string const& host, unsigned short port, boost::asio::io_context& context)
    : impl_(std::make_shared<Impl>(host, port, context))
{
}

Sender::~Sender() = default;

void Sender::Send(std::shared_ptr<qor::container::Buffer> buffer, std::function<void(std::string const&)> callback)
{
    impl_->Send(std::move(buffer), std::move(callback));
}

} // namespace qor::protocol::network::tcp
