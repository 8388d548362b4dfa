#include "qor/protocol/network/tcp/SimpleServer.h"

#include "network/server/Listen.h"

#include <qor/logging/Logger.h>

#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/strand.hpp>

#include <algorithm>
#include <vector>

namespace qor::protocol::network::tcp {

namespace {

qor::logging::Logger const logger{qor::logging::Name("qor.protocol.network.tcp.SimpleServer")};

} // namespace

Connection::Connection(Socket socket, Handler handler, std::chrono::steady_clock::duration timeout,
                       ClosedNotice onClosed)
    : socket_(std::move(socket))
    , read_buffer_(std::make_shared<qor::container::Buffer>(std::vector<unsigned char>(RequestLimit)))
    , handler_(std::move(handler))
    , timeout_(timeout)
    , timer_(socket_.get_executor())
    , on_closed_(std::move(onClosed))
{
}

void Connection::Start()
{
    boost::asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Read(); });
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

void Connection::Read()
{
    // One limit for the whole request: an idle peer and one that trickles
    // its bytes are closed alike.
    Arm();
    boost::asio::async_read(
        socket_, boost::asio::buffer(read_buffer_->GetWritableData(), read_buffer_->GetSize()),
        [self = shared_from_this()](boost::system::error_code const& error, std::size_t length) {
            ++self->steps_;
            // A full buffer or the end of the stream makes a request; a reset,
            // the time-out's close or a peer that sent nothing makes none.
            if (!self->socket_.is_open() || (error && error != boost::asio::error::eof) || length == 0) {
                self->Close();
                return;
            }
            auto const* data = self->read_buffer_->GetData();
            auto request = std::make_shared<qor::container::Buffer>(std::vector<unsigned char>(data, data + length));
            std::shared_ptr<qor::container::Buffer> answer;
            try {
                answer = self->handler_(std::move(request));
            } catch (...) {
                // Closed here rather than posted: the exception leaves run(),
                // and its caller may never run the context again.
                self->Close();
                throw;
            }
            self->Write(std::move(answer));
        });
}

void Connection::Write(std::shared_ptr<qor::container::Buffer> answer)
{
    // Request bytes past the limit are read and dropped while the answer goes
    // out: a peer that sends them all before it reads would otherwise wait in
    // its send while the server waits in its write.
    Drain();
    if (!answer) {
        End();
        return;
    }
    answer_ = std::move(answer);
    written_ = 0;
    WriteSome();
}

// The answer goes out a step at a time, each bounded by the time-out: a peer
// that reads slowly gets all of it, one that stops reading is closed.
void Connection::WriteSome()
{
    Arm();
    socket_.async_write_some(
        boost::asio::buffer(answer_->GetData(), answer_->GetSize()) + written_,
        [self = shared_from_this()](boost::system::error_code const& error, std::size_t bytes) {
            ++self->steps_;
            self->written_ += bytes;
            if (error)
                self->Close();
            else if (self->written_ < self->answer_->GetSize())
                self->WriteSome();
            else
                self->End();
        });
}

// A close with request bytes unread (past the limit) resets the connection,
// and the system drops what it has not sent of the answer yet. So the sending
// side ends first, and the drain goes on until the peer ends its side too,
// within one time-out for the rest of it.
void Connection::End()
{
    answered_ = true;
    boost::system::error_code ignored;
    socket_.shutdown(Socket::shutdown_send, ignored);
    if (peer_ended_)
        Close();
    else
        Arm();
}

void Connection::Drain()
{
    socket_.async_read_some(boost::asio::buffer(read_buffer_->GetWritableData(), read_buffer_->GetSize()),
                            [self = shared_from_this()](boost::system::error_code const& error, std::size_t) {
                                // Not a step of its own: the write steps, then
                                // the time-out armed by End, bound it. The
                                // peer's end before the answer's waits for End.
                                if (error == boost::asio::error::eof && !self->answered_ && self->socket_.is_open())
                                    self->peer_ended_ = true;
                                else if (error || !self->socket_.is_open())
                                    self->Close();
                                else
                                    self->Drain();
                            });
}

void Connection::Stop()
{
    boost::asio::post(socket_.get_executor(), [self = shared_from_this()] { self->Close(); });
}

void Connection::Close()
{
    // Also after the close: a step armed after it (a Stop that came before
    // Start) must not keep the connection and run() for the time-out.
    timer_.cancel();
    if (!socket_.is_open())
        return;
    boost::system::error_code ignored;
    // An answer cut short (a write without progress, a Stop) ends with a
    // reset: an orderly end after part of it would pass for all of it.
    if (answer_ && written_ < answer_->GetSize())
        socket_.set_option(boost::asio::socket_base::linger(true, 0), ignored);
    socket_.close(ignored);
    if (on_closed_)
        on_closed_(*this);
}

SimpleServer::SimpleServer(boost::asio::io_context& context, AcceptPredicate accept, Connection::Handler handler,
                           std::chrono::steady_clock::duration timeout)
    : context_(context)
    , acceptor_(context)
    , accept_(std::move(accept))
    , handler_(std::move(handler))
    , timeout_(timeout)
    , pause_(context)
{
}

SimpleServer::~SimpleServer() = default;

void SimpleServer::Listen(unsigned short port)
{
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        server::Listen(acceptor_, port);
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
    server::Stop(mutex_, acceptor_, pause_, generation_, connections_);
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
        connection = std::make_shared<Connection>(
            std::move(socket), handler_, timeout_, [weak = weak_from_this()](Connection const& closed) {
                if (auto server = weak.lock())
                    server->Forget(&closed);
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

void SimpleServer::Forget(Connection const* connection)
{
    server::Forget(mutex_, connections_, connection);
}

} // namespace qor::protocol::network::tcp
