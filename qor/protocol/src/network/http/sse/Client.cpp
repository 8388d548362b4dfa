#include "qor/protocol/network/http/sse/Client.h"

#include "network/http/sse/StreamParser.h"

#include <qor/logging/Logger.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/version.hpp>

#include <array>

namespace qor::protocol::network::http::sse {

namespace {

qor::logging::Logger const logger{"qor.protocol.network.http.sse.Client"};

namespace beast_http = boost::beast::http;

} // namespace

class Client::Impl : public std::enable_shared_from_this<Client::Impl> {
public:
    Impl(boost::asio::io_context& context, std::function<void(ServerSentEvent)> onEvent,
         std::function<void(std::string const&)> onError)
        : on_event_(std::move(onEvent))
        , on_error_(std::move(onError))
        , socket_(context)
        , parser_(MaxEventSize)
    {
        request_.version(11);
        // The stream has no total size: only one event is bounded.
        response_.body_limit(boost::none);
    }

    ~Impl()
    {
        try {
            Disconnect();
        } catch (boost::system::system_error const& e) {
            logger.Log(qor::logging::Level::Error, "Error while disconnecting: %0%", std::string(e.what()));
        }
    }

    std::future<void> Connect(std::string const& address, unsigned short port, std::string const& target)
    {
        auto future = connected_.get_future();
        auto const ip = boost::asio::ip::make_address(address);
        request_.method(beast_http::verb::get);
        request_.target(target);
        request_.set(beast_http::field::host, ip.is_v6() ? "[" + address + "]" : address);
        request_.set(beast_http::field::content_type, "text/event-stream");
        request_.set(beast_http::field::user_agent, BOOST_BEAST_VERSION_STRING);
        boost::asio::ip::tcp::endpoint const endpoint(ip, port);
        boost::system::error_code error;
        if (!socket_.is_open())
            socket_.open(endpoint.protocol(), error);
        if (error) {
            boost::asio::post(socket_.get_executor(),
                              [self = shared_from_this(), error] { self->OnConnect(error); });
            return future;
        }
        socket_.async_connect(endpoint, [self = shared_from_this()](boost::system::error_code const& failure) {
            self->OnConnect(failure);
        });
        return future;
    }

    void Disconnect() { socket_.close(); }

private:
    void Fail(boost::system::error_code const& error)
    {
        if (on_error_)
            on_error_(error.message());
    }

    void OnConnect(boost::system::error_code const& error)
    {
        if (error) {
            try {
                Fail(error);
                connected_.set_value();
            } catch (std::exception const&) {
                connected_.set_exception(std::current_exception());
            }
            return;
        }
        connected_.set_value();
        beast_http::async_write(socket_, request_,
                                [self = shared_from_this()](boost::system::error_code const& failure, std::size_t) {
                                    if (failure) {
                                        boost::system::error_code ignored;
                                        self->socket_.close(ignored);
                                        self->Fail(failure);
                                        return;
                                    }
                                    self->ReadHeader();
                                });
    }

    void ReadHeader()
    {
        beast_http::async_read_header(socket_, read_buffer_, response_,
                                      [self = shared_from_this()](boost::system::error_code const& error, std::size_t) {
                                          if (error) {
                                              boost::system::error_code ignored;
                                              self->socket_.close(ignored);
                                              self->Fail(error);
                                              return;
                                          }
                                          self->ReadBody();
                                      });
    }

    void ReadBody()
    {
        auto& body = response_.get().body();
        body.data = chunk_.data();
        body.size = chunk_.size();
        beast_http::async_read_some(socket_, read_buffer_, response_,
                                    [self = shared_from_this()](boost::system::error_code error, std::size_t) {
                                        // A full chunk buffer is not a failure.
                                        if (error == beast_http::error::need_buffer)
                                            error = {};
                                        // Bytes already buffered still parse after a Disconnect.
                                        if (!error && !self->socket_.is_open())
                                            error = boost::asio::error::operation_aborted;
                                        if (error) {
                                            self->Fail(error);
                                            return;
                                        }
                                        if (self->OnBody() && !self->response_.is_done())
                                            self->ReadBody();
                                    });
    }

    // False when an event failed and the stream was disconnected.
    bool OnBody()
    {
        auto const received = chunk_.size() - response_.get().body().size;
        try {
            parser_.Feed(std::string_view(chunk_.data(), received), [this](ServerSentEvent event) {
                if (on_event_)
                    on_event_(std::move(event));
            });
        } catch (std::exception const& e) {
            if (on_error_)
                on_error_(e.what());
            boost::system::error_code ignored;
            socket_.close(ignored);
            return false;
        }
        return true;
    }

    std::function<void(ServerSentEvent)> on_event_;
    std::function<void(std::string const&)> on_error_;
    boost::asio::ip::tcp::socket socket_;
    std::promise<void> connected_;
    boost::beast::flat_buffer read_buffer_;
    StreamParser parser_;
    beast_http::request<beast_http::empty_body> request_;
    beast_http::response_parser<beast_http::buffer_body> response_;
    std::array<char, 16 * 1024> chunk_;
};

Client::Client(boost::asio::io_context& context, std::function<void(ServerSentEvent)> onEvent,
               std::function<void(std::string const& message)> onError)
    : impl_(std::make_shared<Impl>(context, std::move(onEvent), std::move(onError)))
{
}

Client::~Client() = default;

std::future<void> Client::Connect(std::string const& address, unsigned short port, std::string const& target)
{
    return impl_->Connect(address, port, target);
}

void Client::Disconnect()
{
    impl_->Disconnect();
}

} // namespace qor::protocol::network::http::sse
