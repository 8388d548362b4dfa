#include "qor/protocol/network/tcp/SimpleServer.h"

#include "ContextThread.h"
#include "DescriptorLimit.h"
#include "LoopbackPeer.h"
#include "OverlappingPredicate.h"
#include "RestartUnderLoad.h"
#include "testing/MessageOf.h"
#include "testing/Subprocess.h"

#include <gtest/gtest.h>

#include <boost/asio/read.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace qor::protocol::network::tcp {
namespace {

using boost::asio::ip::tcp;
using qor::protocol::testing::ContextThread;
using qor::protocol::testing::DescriptorLimit;
using qor::protocol::testing::LoopbackPeer;
using qor::protocol::testing::OverlappingPredicate;
using qor::protocol::testing::RestartUnderLoad;

// A server whose handler answers "echo:" and the request's byte count, and
// records every request it saw.
class TcpSimpleServer : public ::testing::Test {
protected:
    std::shared_ptr<SimpleServer> MakeServer(SimpleServer::AcceptPredicate accept = [] { return true; },
                                             std::string const& answer = "echo:")
    {
        return std::make_shared<SimpleServer>(thread_.Context(), std::move(accept),
                                              [this, answer](std::shared_ptr<qor::container::Buffer> request) {
                                                  std::lock_guard lock(mutex_);
                                                  requests_.emplace_back(request->ToStringView());
                                                  auto const text = answer.empty() ? std::string()
                                                      : answer + std::to_string(request->GetSize());
                                                  return std::make_shared<qor::container::Buffer>(std::string(text));
                                              });
    }
    unsigned short Listen(std::shared_ptr<SimpleServer> const& server)
    {
        return thread_.Call([&] {
            server->Listen(0);
            return server->GetPort();
        });
    }
    std::vector<std::string> Requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Connects, sends `bytes`, optionally ends its sending direction and
    // reads the answer up to the server's close.
    static std::string Exchange(unsigned short port, std::string const& bytes, bool shutdown)
    {
        boost::asio::io_context context;
        tcp::socket socket(context);
        socket.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
        boost::asio::write(socket, boost::asio::buffer(bytes));
        if (shutdown)
            socket.shutdown(tcp::socket::shutdown_send);
        std::string answer;
        boost::system::error_code end;
        boost::asio::read(socket, boost::asio::dynamic_buffer(answer), end);
        return answer;
    }

    ContextThread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
};

TEST_F(TcpSimpleServer, AnswersOneRequestPerConnection)
{
    auto const server = MakeServer();
    auto const port = Listen(server);
    struct Case {
        char const* name;
        std::string sent;
        bool shutdown;
        std::string answer;
    };
    Case const cases[] = {
        {"short request ended by shutdown", "0123456789", true, "echo:10"},
        {"exactly 1,024 bytes without shutdown", std::string(1024, 'a'), false, "echo:1024"},
        {"2,000 bytes: the first 1,024 count", std::string(2000, 'b'), false, "echo:1024"},
        {"nothing sent: closed, not kept", "", true, ""},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Exchange(port, row.sent, row.shutdown), row.answer);
    }
    EXPECT_EQ(Requests(), (std::vector<std::string>{"0123456789", std::string(1024, 'a'), std::string(1024, 'b')}));
    thread_.Call([&] { server->Stop(); });
}

TEST_F(TcpSimpleServer, AnswersNetcat)
{
    auto const server = MakeServer();
    auto const port = Listen(server);
    auto const result = testing_support::RunProcess(
        "/bin/sh", {"-c", "printf 'from nc' | nc -N 127.0.0.1 " + std::to_string(port)}, {"PATH=/usr/bin:/bin"});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, "echo:7");
    thread_.Call([&] { server->Stop(); });
}

TEST_F(TcpSimpleServer, EmptyAnswerClosesWithoutWriting)
{
    auto const server = MakeServer([] { return true; }, "");
    EXPECT_EQ(Exchange(Listen(server), "quiet", true), "");
    thread_.Call([&] { server->Stop(); });
}

// Whether the server closed the peer's connection within about two seconds.
bool ClosedByServer(int fd)
{
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, 2000) != 1)
        return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST(TcpSimpleServerHandler, ThrowingHandlerClosesItsConnection)
{
    // The context runs here, not on a ContextThread: the handler's exception
    // comes out of run().
    boost::asio::io_context context;
    auto const server = std::make_shared<SimpleServer>(
        context, [] { return true; },
        [](std::shared_ptr<qor::container::Buffer>) -> std::shared_ptr<qor::container::Buffer> {
            throw std::runtime_error("handler failed");
        });
    server->Listen(0);
    tcp::socket client(context);
    client.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), server->GetPort()));
    boost::asio::write(client, boost::asio::buffer(std::string("request")));
    client.shutdown(tcp::socket::shutdown_send);

    EXPECT_EQ(testing_support::MessageOf<std::runtime_error>([&] { context.run_for(std::chrono::seconds(5)); }),
              "handler failed");
    // Closed although nobody runs the context again after the exception.
    EXPECT_TRUE(ClosedByServer(client.native_handle()));

    server->Stop();
    context.restart();
    context.poll();
}

TEST_F(TcpSimpleServer, SlowPeerIsClosedAtTheReadLimit)
{
    auto const server = std::make_shared<SimpleServer>(
        thread_.Context(), [] { return true; },
        [this](std::shared_ptr<qor::container::Buffer> request) {
            std::lock_guard lock(mutex_);
            requests_.emplace_back(request->ToStringView());
            return std::make_shared<qor::container::Buffer>(std::string("echo:") + std::to_string(request->GetSize()));
        },
        std::chrono::milliseconds(300));
    auto const port = Listen(server);
    boost::asio::io_context context;
    tcp::socket slow(context);
    slow.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
    // A byte every 100 ms keeps the peer busy but never ends its request; it
    // is closed within the limit's time, not when it pleases (3 s at most).
    bool closed = false;
    for (int i = 0; i < 30 && !closed; ++i) {
        char const byte = 'x';
        closed = ::send(slow.native_handle(), &byte, 1, MSG_NOSIGNAL) != 1;
        pollfd wait{slow.native_handle(), POLLIN, 0};
        if (!closed && ::poll(&wait, 1, 100) == 1) {
            char answer;
            closed = ::recv(slow.native_handle(), &answer, 1, MSG_DONTWAIT) <= 0;
        }
    }
    EXPECT_TRUE(closed);
    EXPECT_TRUE(Requests().empty()) << "a request cut short by the limit reaches no handler";
    // A prompt peer still gets its answer.
    EXPECT_EQ(Exchange(port, "quick", true), "echo:5");
    thread_.Call([&] { server->Stop(); });
}

// The process's open sockets: the server's end of a connection counts until
// the server closes it.
std::size_t OpenSockets()
{
    std::size_t count = 0;
    for (auto const& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        auto const target = std::filesystem::read_symlink(entry.path(), error);
        count += !error && target.native().starts_with("socket:");
    }
    return count;
}

// Whether the open sockets drop to `count` within 10 s.
bool SocketsDropTo(std::size_t count)
{
    for (int i = 0; i < 1000; ++i) {
        if (OpenSockets() <= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(TcpSimpleServer, ResetBeforeTheEndIsNoRequest)
{
    auto const server = MakeServer();
    auto const port = Listen(server);
    auto const sockets = OpenSockets();
    for (int i = 0; i < 30; ++i) {
        LoopbackPeer peer;
        ASSERT_TRUE(peer.Connect(port));
        peer.Send("0123456789", false);
        peer.Reset();
    }
    // The next peer is accepted after them, and once the server has closed
    // them all, any that reached the handler would be listed.
    EXPECT_EQ(Exchange(port, "after", true), "echo:5");
    EXPECT_TRUE(SocketsDropTo(sockets));
    EXPECT_EQ(Requests(), std::vector<std::string>{"after"});
    thread_.Call([&] { server->Stop(); });
}

TEST_F(TcpSimpleServer, AcceptsAgainOnceDescriptorsAreFree)
{
    if (!qor::protocol::testing::DescriptorLimitUsable)
        GTEST_SKIP() << "the sanitizer runtime needs free descriptors of its own";
    auto const server = MakeServer();
    auto const port = Listen(server);
    LoopbackPeer holder, waiting;
    std::string answer;
    {
        DescriptorLimit const limit;
        // The holder's connection takes the last descriptor; accepting the
        // next one fails with EMFILE.
        ASSERT_TRUE(holder.Connect(port));
        ASSERT_TRUE(waiting.Connect(port));
        waiting.Send("late", true);
        EXPECT_EQ(waiting.Receive(std::chrono::milliseconds(300)), "") << "no descriptor for it yet";
        // The holder leaves without a request; its descriptor is freed and
        // the waiting peer is served.
        holder.Close();
        answer = waiting.Receive(std::chrono::seconds(3));
    }
    EXPECT_EQ(answer, "echo:4");
    LoopbackPeer next;
    ASSERT_TRUE(next.Connect(port));
    next.Send("next", true);
    EXPECT_EQ(next.Receive(std::chrono::seconds(3)), "echo:4");
    thread_.Call([&] { server->Stop(); });
}

TEST_F(TcpSimpleServer, AcceptPredicateLimitsConnections)
{
    std::atomic<int> asked{0};
    // True at Listen and for nothing after: exactly one connection is accepted.
    auto const server = MakeServer([&] { return asked++ == 0; });
    auto const port = Listen(server);
    EXPECT_EQ(Exchange(port, "first", true), "echo:5");
    boost::asio::io_context context;
    tcp::socket waiting(context);
    waiting.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port)); // queued by the system
    boost::asio::write(waiting, boost::asio::buffer(std::string("second")));
    waiting.shutdown(tcp::socket::shutdown_send);
    thread_.Call([&] { server->Stop(); }); // the queued connection is refused with the acceptor
    std::string answer;
    boost::system::error_code end;
    boost::asio::read(waiting, boost::asio::dynamic_buffer(answer), end);
    EXPECT_EQ(answer, "");
    EXPECT_EQ(Requests(), (std::vector<std::string>{"first"}));
}

TEST_F(TcpSimpleServer, AcceptPredicateRunsOnSeveralThreadsAtOnce)
{
    // The accept's call waits inside the predicate on the context's thread
    // until a Listen on this thread calls it too.
    OverlappingPredicate predicate;
    auto const server = MakeServer([&] { return predicate(); });
    LoopbackPeer peer;
    ASSERT_TRUE(peer.Connect(Listen(server)));
    ASSERT_TRUE(predicate.SecondCame(std::chrono::seconds(10)));
    server->Stop();
    server->Listen(0);
    EXPECT_EQ(predicate.MostAtOnce(), 2);
    thread_.Call([&] { server->Stop(); });
}

// A server with a short time-out on a context that `threads` threads run:
// it answers "echo:" and the request's size, or 24 MiB to a request that
// starts with 'L', 4 MiB to one that starts with 'M'.
class ThreadedServer {
public:
    ThreadedServer(unsigned threads, std::chrono::milliseconds timeout)
        : context_(threads)
        , server_(std::make_shared<SimpleServer>(
              context_.Context(), [] { return true; },
              [](std::shared_ptr<qor::container::Buffer> request) {
                  auto const data = request->ToStringView();
                  auto text = data.starts_with("L") ? std::string(LargeAnswer, 'a')
                      : data.starts_with("M")       ? std::string(MediumAnswer, 'a')
                                                    : "echo:" + std::to_string(request->GetSize());
                  return std::make_shared<qor::container::Buffer>(std::move(text));
              },
              timeout))
    {
        port_ = context_.Call([this] {
            server_->Listen(0);
            return server_->GetPort();
        });
    }
    ~ThreadedServer()
    {
        context_.Call([this] { server_->Stop(); });
    }
    unsigned short Port() const { return port_; }

    static constexpr std::size_t LargeAnswer = 24 << 20;
    static constexpr std::size_t MediumAnswer = 4 << 20;

private:
    ContextThread context_;
    std::shared_ptr<SimpleServer> server_;
    unsigned short port_ = 0;
};

TEST(TcpSimpleServerThreads, TricklingAndResettingPeersOnFourThreads)
{
    // Peers trickle a byte at a time past the limit while others reset
    // after part of a request: the time-out's close must not meet a read of
    // the same connection on another thread (ThreadSanitizer sees it; without
    // it, a crash).
    ThreadedServer const server(4, std::chrono::milliseconds(20));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::vector<LoopbackPeer> peers(90);
        for (auto& peer : peers)
            ASSERT_TRUE(peer.Connect(server.Port()));
        std::vector<bool> open(peers.size(), true);
        std::size_t left = peers.size();
        for (std::size_t i = 2; i < peers.size(); i += 3) {
            peers[i].Send("0123456789", false);
            peers[i].Reset();
            open[i] = false;
            --left;
        }
        // Until the server has closed each trickling peer (10 s at most).
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (left > 0 && std::chrono::steady_clock::now() < end) {
            for (std::size_t i = 0; i < peers.size(); ++i) {
                if (open[i] && !peers[i].Send("x", false)) {
                    open[i] = false;
                    --left;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        EXPECT_EQ(left, 0u);
    }
    LoopbackPeer last;
    ASSERT_TRUE(last.Connect(server.Port()));
    last.Send("quick", true);
    EXPECT_EQ(last.Receive(std::chrono::seconds(3)), "echo:5");
}

TEST(TcpSimpleServerThreads, PeerThatStopsReadingIsClosed)
{
    ThreadedServer const server(2, std::chrono::milliseconds(300));
    LoopbackPeer peer;
    peer.SetReceiveBuffer(4096);
    ASSERT_TRUE(peer.Connect(server.Port()));
    peer.Send(std::string(Connection::RequestLimit, 'L'), false);
    // The close of an answer cut short shows as a reset, with what came of it
    // still unread: an orderly end would pass for the whole answer.
    ASSERT_TRUE(peer.Readable(std::chrono::seconds(10)));
    EXPECT_TRUE(peer.WasReset(std::chrono::seconds(10)));
}

TEST(TcpSimpleServerThreads, SlowReaderGetsTheWholeAnswer)
{
    // 64 KiB every 10 ms: the answer takes longer than the time-out to write
    // (past what the system buffers), but the system takes more of it well
    // within the time-out each time, also on a machine loaded enough to
    // stall a thread for a second.
    ThreadedServer const server(2, std::chrono::seconds(2));
    LoopbackPeer peer;
    peer.SetReceiveBuffer(64 << 10);
    ASSERT_TRUE(peer.Connect(server.Port()));
    peer.Send("Large", true);
    EXPECT_EQ(peer.Receive(std::chrono::seconds(60), 64 << 10, std::chrono::milliseconds(10)).size(),
              ThreadedServer::LargeAnswer);
}

TEST(TcpSimpleServerThreads, OverlongRequestGetsTheWholeAnswerAndAnOrderlyEnd)
{
    // The bytes past the limit are still unread when the answer has been
    // written: a close over them resets the connection and drops what the
    // system had not sent yet. The peers send their whole request before they
    // read, more than the systems' buffers hold for the larger ones (the
    // server must read while it writes), and keep their sending side open.
    ThreadedServer const server(2, std::chrono::seconds(5));
    struct Case {
        char const* name;
        std::string request;
        std::size_t answer;
    };
    Case const cases[] = {
        {"1,025 bytes, 4 MiB answer", std::string(1025, 'M'), ThreadedServer::MediumAnswer},
        {"4,000 bytes, 4 MiB answer", std::string(4000, 'M'), ThreadedServer::MediumAnswer},
        {"1,500 bytes, short answer", std::string(1500, 's'), std::string("echo:1024").size()},
        {"16 MiB, 4 MiB answer", std::string(16 << 20, 'M'), ThreadedServer::MediumAnswer},
        {"16 MiB, 24 MiB answer", std::string(16 << 20, 'L'), ThreadedServer::LargeAnswer},
        {"16 MiB, short answer", std::string(16 << 20, 's'), std::string("echo:1024").size()},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        LoopbackPeer peer;
        ASSERT_TRUE(peer.Connect(server.Port()));
        EXPECT_TRUE(peer.Send(row.request, false)) << "the server stopped reading";
        EXPECT_EQ(peer.Receive(std::chrono::seconds(20), 1 << 20).size(), row.answer);
        EXPECT_TRUE(peer.EndedInOrder()) << "a reset instead of the end of the stream";
    }
}

TEST(TcpSimpleServerThreads, PeerThatNeverStopsSendingGetsItsAnswerAndIsClosed)
{
    // Its request never ends, and it reads meanwhile: it gets the whole answer
    // and the end of the stream, and the drain's time-out then closes the
    // connection, which ends the peer's sending.
    ThreadedServer const server(2, std::chrono::seconds(2));
    LoopbackPeer peer;
    ASSERT_TRUE(peer.Connect(server.Port()));
    bool closed = false;
    std::thread sender([&] {
        std::string const chunk(4096, 'M');
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!closed && std::chrono::steady_clock::now() < end) {
            closed = !peer.Send(chunk, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    EXPECT_EQ(peer.Receive(std::chrono::seconds(20), 1 << 20).size(), ThreadedServer::MediumAnswer);
    EXPECT_TRUE(peer.EndedInOrder()) << "a reset instead of the end of the stream";
    sender.join();
    EXPECT_TRUE(closed) << "still open after a minute of sending";
}

TEST(TcpConnection, StoppedBeforeItStartsHoldsNoTimer)
{
    // The server lists a connection before it starts it, so a Stop from
    // another thread can close it first: the read that follows must not leave
    // a time-out behind that keeps run() busy.
    ContextThread thread(4);
    boost::asio::io_context client_context;
    tcp::acceptor acceptor(client_context, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    tcp::socket client(client_context);
    client.connect(acceptor.local_endpoint());
    auto connection = std::make_shared<Connection>(
        Connection::Socket(acceptor.accept(boost::asio::make_strand(thread.Context()))),
        [](std::shared_ptr<qor::container::Buffer> request) { return request; }, std::chrono::seconds(3));
    connection->Stop();
    connection->Start();
    connection.reset();
    EXPECT_TRUE(thread.Released(std::chrono::seconds(1)));
}

TEST(TcpSimpleServerThreads, StopAndListenFromAnyThreadUnderLoad)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::alarm(30); // a deadlocked server fails here instead of hanging
            RestartUnderLoad churn("ping", "echo:4", "restart");
            ContextThread context(4);
            std::shared_ptr<SimpleServer> server;
            auto const restart = [&] {
                server->Stop();
                server->Listen(0);
                churn.port = server->GetPort();
            };
            server = std::make_shared<SimpleServer>(
                context.Context(), [&] { return churn.accepting.load(); },
                [&](std::shared_ptr<qor::container::Buffer> request) {
                    if (request->ToStringView() == "restart")
                        restart();
                    return std::make_shared<qor::container::Buffer>("echo:" + std::to_string(request->GetSize()));
                },
                std::chrono::seconds(1));
            server->Listen(0);
            churn.port = server->GetPort();
            // _Exit: the context's threads still run.
            std::_Exit(churn.Run(context, restart, [&] { server->Stop(); }));
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(TcpSimpleServer, ListenStopAndPort)
{
    auto const server = MakeServer();
    auto const port = Listen(server);
    EXPECT_NE(port, 0);
    thread_.Call([&] {
        EXPECT_EQ(testing_support::MessageOf<boost::system::system_error>([&] { server->Listen(0); }).rfind("open:", 0), 0u);
        server->Stop();
        EXPECT_THROW(server->GetPort(), boost::system::system_error);
        server->Listen(0);
        EXPECT_NE(server->GetPort(), 0);
        server->Stop();
    });
    auto const taken = std::make_shared<SimpleServer>(thread_.Context(), [] { return true; }, nullptr);
    boost::asio::io_context context;
    tcp::acceptor exclusive(context, tcp::endpoint(tcp::v4(), 0), false);
    EXPECT_EQ(testing_support::MessageOf<boost::system::system_error>([&] {
                  taken->Listen(exclusive.local_endpoint().port());
              }).rfind("bind:", 0),
              0u);
}

} // namespace
} // namespace qor::protocol::network::tcp
