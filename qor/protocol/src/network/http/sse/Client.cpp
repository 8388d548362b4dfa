/*
 * A server-sent-events client over plain TCP. Connect builds a GET request, starts a header
 * timeout and opens and connects the socket. Completion handlers then chain OnConnect, OnWrite and
 * OnHeader into a ReadBody/OnBody loop. Each handler captures shared_from_this, so the Impl
 * outlives its pending operations. Body bytes land in a fixed array and go to EventStream; each
 * finished event's text becomes a ServerSentEvent for onEvent, while failures reach onError
 * through Stop or Report. The flags stopped_, header_read_ and timed_out_ keep the timer and the
 * handlers from reporting twice.
 */
#include "qor/protocol/network/http/sse/Client.h"

#include "EventStream.h"
#include "network/Record.h"
#include "qor/protocol/network/detail/SteadyDuration.h"

#include <qor/logging/Logger.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/version.hpp>

#include <array>
#include <exception>

namespace qor::protocol::network::http::sse {

namespace {

namespace beast = boost::beast;
using boost::asio::ip::tcp;

// Used only by the destructor's log line.
qor::logging::Logger const logger{qor::logging::Name("qor.protocol.network.http.sse.Client")};

// The Host field: an IPv6 address in brackets and without its scope.
std::string HostField(boost::asio::ip::address const& address)
{
    // An IPv6 address such as fe80::1 with scope 2 becomes "[fe80::1]". The scope is cleared
    // before printing, so no "%2" suffix appears in the Host field.
    if (!address.is_v6())
        return address.to_string();
    auto v6 = address.to_v6();
    v6.scope_id(0);
    return "[" + v6.to_string() + "]";
}

} // namespace

class Client::Impl : public std::enable_shared_from_this<Client::Impl> {
public:
    Impl(boost::asio::io_context& context, std::function<void(ServerSentEvent)> onEvent,
         std::function<void(std::string const&)> onError, std::size_t eventLimit, std::chrono::seconds timeout)
        : on_event_(std::move(onEvent))
        , on_error_(std::move(onError))
        , socket_(context)
        , events_(eventLimit)
        , timeout_(timeout)
        , timer_(context)
    {
        // Clears the parser's default body size cap, so an endless stream is not cut off. Each
        // event's size is bounded by EventStream instead.
        parser_.body_limit(boost::none);
    }

    ~Impl()
    {
        try {
            // The throwing close(); its system_error is caught and logged, so the destructor never
            // throws.
            socket_.close();
        } catch (boost::system::system_error const& e) {
            Record(logger, qor::logging::Level::Error, "Error while disconnecting: %0%", e.what());
        }
    }

    std::future<void> Connect(std::string const& address, unsigned short port, std::string const& target)
    {
        // make_address throws on an unparsable address before the promise's future is taken. A
        // second Connect on the same client throws std::future_error at get_future, because a
        // promise yields its future only once.
        auto const ip = boost::asio::ip::make_address(address);
        auto future = connected_.get_future();
        request_.method(beast::http::verb::get);
        request_.target(target);
        request_.set(beast::http::field::host, HostField(ip));
        request_.set(beast::http::field::content_type, "text/event-stream");
        request_.set(beast::http::field::user_agent, BOOST_BEAST_VERSION_STRING);

        tcp::endpoint const endpoint(ip, port);
        // The timer starts before connecting, so one deadline covers the connect, the request
        // write and the header read.
        StartTimeout();
        boost::system::error_code error;
        if (!socket_.is_open())
            socket_.open(endpoint.protocol(), error);
        // An open failure is posted rather than handled inline. Connect then returns its future
        // first, and the failure reaches OnConnect on the io_context like a connect result would.
        if (error)
            boost::asio::post(socket_.get_executor(), [self = shared_from_this(), error] { self->OnConnect(error); });
        else
            socket_.async_connect(endpoint, [self = shared_from_this()](boost::system::error_code const& failure) {
                self->OnConnect(failure);
            });
        return future;
    }

    void Disconnect()
    {
        // stopped_ is set first, so a ReadBody or Dispatch already queued sees it and stops the
        // loop.
        stopped_ = true;
        timer_.cancel();
        socket_.close();
    }

private:
    // Until the response header is in: a peer that accepts and never answers
    // would otherwise hold the client for good. A quiet stream after the
    // header is allowed.
    void StartTimeout()
    {
        timer_.expires_at(network::detail::DeadlineAfter(timeout_));
        timer_.async_wait([self = shared_from_this()](boost::system::error_code const& error) {
            // A cancel (error), a stop or a header that already arrived means the deadline no
            // longer applies.
            if (error || self->stopped_ || self->header_read_)
                return;
            // The aborted step stays silent: this is the stream's one report.
            self->timed_out_ = true;
            self->Stop("A timeout has occurred");
        });
    }

    void OnConnect(boost::system::error_code const& error)
    {
        // After a timeout, the connect handler only resolves the future, because the timer has
        // already reported.
        if (timed_out_) {
            connected_.set_value();
            return;
        }
        if (error) {
            timer_.cancel();
            // If onError throws, the exception is stored in the future instead of escaping from
            // the io_context's run.
            try {
                Report(error.message());
            } catch (std::exception const&) {
                connected_.set_exception(std::current_exception());
                return;
            }
            connected_.set_value();
            return;
        }
        // The future resolves as soon as the TCP connect succeeds, before the request is written
        // or any answer arrives.
        connected_.set_value();
        // request_ is a member kept alive by the captured self, as async_write needs until it
        // completes.
        beast::http::async_write(socket_, request_,
                                 [self = shared_from_this()](boost::system::error_code const& failure, std::size_t) {
                                     self->OnWrite(failure);
                                 });
    }

    void OnWrite(boost::system::error_code const& error)
    {
        if (timed_out_)
            return;
        if (error) {
            Stop(error.message());
            return;
        }
        beast::http::async_read_header(
            socket_, read_buffer_, parser_,
            [self = shared_from_this()](boost::system::error_code const& failure, std::size_t) {
                self->OnHeader(failure);
            });
    }

    void OnHeader(boost::system::error_code const& error)
    {
        if (timed_out_)
            return;
        // Set even when the header read failed, so a late timer completion stays silent.
        header_read_ = true;
        timer_.cancel();
        if (error) {
            Stop(error.message());
            return;
        }
        ReadBody();
    }

    void ReadBody()
    {
        // is_done() becomes true once the parser has seen the response end, for example a
        // Content-Length body read in full.
        if (stopped_ || parser_.is_done())
            return;
        auto& body = parser_.get().body();
        // buffer_body needs its window reset before each read. The parser writes into body_ and
        // shrinks body.size by the number of bytes it stored.
        body.data = body_.data();
        body.size = body_.size();
        beast::http::async_read_some(
            socket_, read_buffer_, parser_,
            [self = shared_from_this()](boost::system::error_code const& failure, std::size_t) {
                self->OnBody(failure);
            });
    }

    void OnBody(boost::system::error_code error)
    {
        // A full body buffer only means that the read is done.
        if (error == beast::http::error::need_buffer)
            error = {};
        // Bytes decoded equal capacity minus what the parser left. For example, 16384 - 16000 =
        // 384 bytes to feed.
        std::string_view const bytes(body_.data(), body_.size() - parser_.get().body().size);
        try {
            // A false return means Dispatch saw the client stopped: Stop has reported, or onEvent
            // called Disconnect. Reading therefore ends with no further report.
            if (!events_.Feed(bytes, [this](std::string_view text) { return Dispatch(text); }))
                return;
        } catch (std::length_error const& e) {
            Stop(e.what());
            return;
        }
        // Events completed by the bytes of the last read are delivered before the read's error,
        // such as end of stream, is reported.
        if (error) {
            Report(error.message());
            return;
        }
        ReadBody();
    }

    // False when the event failed and the client disconnected.
    bool Dispatch(std::string_view text)
    {
        try {
            // Any exception from parsing or from onEvent ends the stream through Stop with its
            // message.
            auto event = ServerSentEvent::FromBuffer(boost::string_view(text.data(), text.size()));
            if (on_event_)
                on_event_(std::move(event));
        } catch (std::exception const& e) {
            Stop(e.what());
            return false;
        }
        // onEvent may have called Disconnect; a false return stops Feed from dispatching the rest
        // of the bytes.
        return !stopped_;
    }

    // Disconnects, then reports.
    void Stop(std::string const& error)
    {
        // The client is shut before onError runs, so the callback already sees it stopped.
        stopped_ = true;
        timer_.cancel();
        boost::system::error_code ignored;
        socket_.close(ignored);
        Report(error);
    }

    void Report(std::string const& error)
    {
        if (on_error_)
            on_error_(error);
    }

    std::function<void(ServerSentEvent)> on_event_;
    std::function<void(std::string const&)> on_error_;
    tcp::socket socket_;
    std::promise<void> connected_;
    beast::flat_buffer read_buffer_;
    EventStream events_;
    // The trailing 11 selects HTTP/1.1.
    beast::http::request<beast::http::empty_body> request_{beast::http::verb::get, "/", 11};
    beast::http::response_parser<beast::http::buffer_body> parser_;
    // Where each read puts the body bytes it decodes.
    std::array<char, 16 * 1024> body_;
    std::chrono::seconds timeout_;
    boost::asio::steady_timer timer_;
    bool stopped_ = false;
    bool header_read_ = false;
    bool timed_out_ = false;
};

Client::Client(boost::asio::io_context& context, std::function<void(ServerSentEvent)> onEvent,
               std::function<void(std::string const& message)> onError, std::size_t eventLimit,
               std::chrono::seconds timeout)
    : impl_(std::make_shared<Impl>(context, std::move(onEvent), std::move(onError), eventLimit, timeout))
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
