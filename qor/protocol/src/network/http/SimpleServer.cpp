#include "qor/protocol/network/http/SimpleServer.h"

#include "network/server/Listen.h"

#include <qor/logging/Logger.h>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/version.hpp>

#include <algorithm>

namespace qor::protocol::network::http {

namespace {

qor::logging::Logger const logger{qor::logging::Name("qor.protocol.network.http.SimpleServer")};

std::string EscapeHtml(boost::core::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char const c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

bool OriginForm(boost::core::string_view target)
{
    return !target.empty() && target.front() == '/';
}

// The target without its leading slash; a target of another form ("*", an
// absolute URI, or a stray first character) is named whole and routes nowhere.
boost::core::string_view Key(server::Request const& request)
{
    auto const target = request.target();
    return OriginForm(target) ? target.substr(1) : target;
}

server::Response Answer(server::Request const& request, boost::beast::http::status status, char const* type,
                        std::string body)
{
    server::Response response(status, request.version());
    response.set(boost::beast::http::field::server, BOOST_BEAST_VERSION_STRING);
    response.set(boost::beast::http::field::content_type, type);
    response.keep_alive(request.keep_alive());
    response.body() = std::move(body);
    response.prepare_payload();
    return response;
}

} // namespace

Connection::Connection(Socket socket, std::chrono::steady_clock::duration timeout, ClosedNotice onClosed)
    : socket_(std::move(socket))
    , response_(boost::beast::http::status::ok, 11)
    , timeout_(timeout)
    , timer_(socket_.get_executor())
    , on_closed_(std::move(onClosed))
{
}

void Connection::SetHandler(Dispatch dispatch)
{
    dispatch_ = std::move(dispatch);
}

void Connection::Start()
{
    boost::asio::post(socket_.get_executor(), [self = shared_from_this()] { self->ReadRequest(); });
}

// A step ends when its handler starts (++steps_): an expiry that completes
// together with the step is too late to count.
void Connection::Arm()
{
    timer_.expires_after(timeout_);
    timer_.async_wait([self = shared_from_this(), step = ++steps_](boost::system::error_code const& error) {
        if (!error && self->steps_ == step)
            self->Close();
    });
}

void Connection::ReadRequest()
{
    request_ = {};
    // One limit for the whole request: an idle peer and one that sends its
    // header slowly are closed alike.
    Arm();
    boost::beast::http::async_read(socket_, read_buffer_, request_,
                                   [self = shared_from_this()](boost::system::error_code const& error, std::size_t) {
                                       ++self->steps_;
                                       if (error) {
                                           self->Close();
                                           return;
                                       }
                                       self->close_ = !self->request_.keep_alive();
                                       self->ProcessRequest();
                                   });
}

void Connection::ProcessRequest()
{
    answered_ = false;
    if (dispatch_)
        dispatch_(request_, shared_from_this());
}

void Connection::WriteResponse(server::Response response)
{
    answered_ = true;
    boost::asio::post(socket_.get_executor(), [self = shared_from_this(), response = std::move(response)]() mutable {
        self->response_ = std::move(response);
        self->serializer_.emplace(self->response_);
        self->WriteSome();
    });
}

void Connection::WriteRawResponse(std::string text)
{
    answered_ = true;
    boost::asio::post(socket_.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
        self->serializer_.reset();
        self->raw_response_ = std::move(text);
        self->raw_written_ = 0;
        self->WriteSome();
    });
}

// The answer goes out a step at a time, each bounded by the time-out: a peer
// that reads slowly gets all of it, one that stops reading is closed.
void Connection::WriteSome()
{
    Arm();
    auto next = [self = shared_from_this()](boost::system::error_code const& error, std::size_t bytes) {
        self->OnWrite(error, bytes);
    };
    if (serializer_)
        boost::beast::http::async_write_some(socket_, *serializer_, std::move(next));
    else
        socket_.async_write_some(boost::asio::buffer(raw_response_) + raw_written_, std::move(next));
}

void Connection::OnWrite(boost::system::error_code const& error, std::size_t bytes)
{
    ++steps_;
    if (error) {
        Close();
        return;
    }
    if (!serializer_)
        raw_written_ += bytes;
    if (serializer_ ? !serializer_->is_done() : raw_written_ < raw_response_.size()) {
        WriteSome();
        return;
    }
    serializer_.reset();
    if (close_)
        Close();
    else
        ReadRequest();
}

void Connection::Stop()
{
    boost::asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Close(); });
}

void Connection::Close()
{
    // Also after the close: a write that follows it must not keep the
    // connection alive for the time-out.
    timer_.cancel();
    if (!socket_.is_open())
        return;
    boost::system::error_code ignored;
    socket_.close(ignored);
    if (on_closed_)
        on_closed_(*this);
}

SimpleServer::SimpleServer(boost::asio::io_context& context, AcceptPredicate accept,
                           std::chrono::steady_clock::duration timeout)
    : context_(context)
    , acceptor_(context)
    , accept_(std::move(accept))
    , timeout_(timeout)
    , pause_(context)
{
}

SimpleServer::~SimpleServer()
{
    for (auto const& connection : connections_) {
        try {
            connection->Stop();
        } catch (...) {
            // A destructor goes on: the others still get their close.
        }
    }
}

void SimpleServer::AddHandler(boost::core::string_view path, Handler handler)
{
    std::lock_guard lock(handler_mutex_);
    handlers_.try_emplace(std::string(path), std::move(handler));
}

void SimpleServer::Listen(unsigned short port)
{
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        network::server::Listen(acceptor_, port);
        generation = generation_;
    }
    // The predicate runs without the lock: it may call Stop or Listen.
    if (accept_())
        Accept(generation);
}

unsigned short SimpleServer::GetPort() const
{
    std::lock_guard lock(mutex_);
    return acceptor_.local_endpoint().port();
}

void SimpleServer::Stop()
{
    network::server::Stop(mutex_, acceptor_, pause_, generation_, connections_);
}

void SimpleServer::DoAccept()
{
    std::lock_guard lock(mutex_);
    StartAccept();
}

void SimpleServer::Accept(std::uint64_t generation)
{
    std::lock_guard lock(mutex_);
    // A Stop since: the accepts of that Listen are over, and a Listen after
    // it has started its own.
    if (generation == generation_)
        StartAccept();
}

void SimpleServer::StartAccept()
{
    if (!acceptor_.is_open())
        return;
    // Each connection on a strand of its own: its steps never run at the same
    // time, whichever threads run the context.
    Connection::Socket::executor_type const strand = boost::asio::make_strand(context_);
    acceptor_.async_accept(strand, [self = shared_from_this(), generation = generation_](
                                       boost::system::error_code const& error, Connection::Socket socket) {
        self->OnAccept(generation, error, std::move(socket));
    });
}

void SimpleServer::OnAccept(std::uint64_t generation, boost::system::error_code const& error,
                            Connection::Socket socket)
{
    std::weak_ptr<SimpleServer> const weak = weak_from_this();
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(mutex_);
        // Accepted before a Stop, which closed every connection listed then:
        // this one closes with the socket, and its loop ends.
        if (generation != generation_)
            return;
        if (error) {
            if (network::server::AcceptFailed(acceptor_, error, accept_failures_, logger))
                PauseAccepting();
            return;
        }
        network::server::Accepted(accept_failures_, logger);
        connection = std::make_shared<Connection>(std::move(socket), timeout_, [weak](Connection const& closed) {
            if (auto server = weak.lock())
                server->Forget(&closed);
        });
        connection->SetHandler([weak](server::Request const& request, std::shared_ptr<Connection> connection) {
            if (auto server = weak.lock())
                server->Dispatch(request, connection);
            else
                connection->Stop();
        });
        // Listed under the same lock as the check: a Stop either sees it or
        // came before, and then it was never listed.
        connections_.push_back(connection);
    }
    connection->Start();
    if (accept_())
        Accept(generation);
}

void SimpleServer::PauseAccepting()
{
    pause_.expires_after(network::server::AcceptPause);
    // A Stop meanwhile cancels the pause; one whose cancel came too late is
    // told by the generation.
    pause_.async_wait([self = shared_from_this(), generation = generation_](boost::system::error_code const& error) {
        if (!error)
            self->Accept(generation);
    });
}

void SimpleServer::Dispatch(server::Request const& request, std::shared_ptr<Connection> const& connection)
{
    std::lock_guard lock(handler_mutex_);
    auto const handler = OriginForm(request.target()) ? handlers_.find(Key(request)) : handlers_.end();
    if (handler == handlers_.end()) {
        connection->WriteResponse(Response404(request));
        return;
    }
    try {
        handler->second(request, connection);
    } catch (...) {
        if (!connection->Answered())
            connection->WriteResponse(
                Answer(request, boost::beast::http::status::internal_server_error, "text/plain", "Internal Server Error"));
    }
}

server::Response SimpleServer::Response404(server::Request request) const
{
    return Answer(request, boost::beast::http::status::bad_request, "text/html",
                  "The resource '" + EscapeHtml(Key(request)) + "' was not found.");
}

void SimpleServer::Forget(Connection const* connection)
{
    network::server::Forget(mutex_, connections_, connection);
}

} // namespace qor::protocol::network::http
