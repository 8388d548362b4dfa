/*
 * Drives the Websocket client template through the Peer subclass against three servers: the Node
 * server of ws_server.js, and two in-process Beast servers that either never answer a close or
 * answer it late. Peer records each callback as a string and then calls `next`, so every test
 * scripts the conversation by reacting to events and afterwards compares the recorded sequence.
 * The Node server's first message begins with '[' and carries the request headers the client sent,
 * which the tests match as "read:[". Each test runs its io_context under a time limit through
 * RunFor. context.stopped() at the end shows that the client left no handler or timer pending.
 */
#include "qor/protocol/network/http/Websocket.h"

#include "ProcessPeer.h"
#include "TlsFixture.h"
#include "UdpPeer.h"
#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <future>
#include <iterator>
#include <thread>

namespace qor::protocol::network::http {
namespace {

using qor::protocol::testing::MakeBuffer;
using qor::protocol::testing::RunFor;
using Events = std::vector<std::string>;

// Records every event; `next` steers the connection after each one. Long
// messages are recorded by their size.
class Peer : public Websocket<Peer>, public std::enable_shared_from_this<Peer> {
public:
    using Websocket::Websocket;

    void OnConnect() override { Record("connect"); }
    void OnError(std::string const& error) override { Record("error:" + error); }
    // Messages over 4096 bytes are recorded only by size, so a 16 MiB echo becomes "<16777216
    // bytes>" instead of filling the event list.
    void OnRead(std::shared_ptr<qor::container::Buffer> message) override
    {
        auto const text = message->GetSize() > 4096 ? "<" + std::to_string(message->GetSize()) + " bytes>"
                                                   : std::string(message->ToStringView());
        Record("read:" + text);
    }
    void OnWrite() override { Record("write"); }

    Events events;
    // Called after the event is stored; it may call Read, Write or Close on the peer from inside
    // the callback, or throw, which the client reports as an error.
    std::function<void(Peer&, std::string const&)> next;

private:
    void Record(std::string const& event)
    {
        events.push_back(event);
        if (next)
            next(*this, event);
    }
};

// The Node server of tests/ws_server.js.
class NodeWebsocket {
public:
    // The comma expression sets NODE_PATH before the ProcessPeer member starts node, so the child
    // inherits it; overwrite 0 keeps a value that is already set. ListeningPort returns 0 if node
    // announced no port.
    explicit NodeWebsocket(std::vector<std::string> tls = {})
        : node_((::setenv("NODE_PATH", QOR_NODE_MODULES, 0), "/usr/bin/node"), Arguments(std::move(tls)))
        , port_(qor::protocol::testing::ListeningPort(node_))
    {
        EXPECT_NE(port_, 0) << "node did not start: " << node_.Output();
    }
    unsigned short Port() const { return port_; }

private:
    // The script path goes first, so the optional certificate and key paths follow it as the
    // script's arguments.
    static std::vector<std::string> Arguments(std::vector<std::string> tls)
    {
        tls.insert(tls.begin(), QOR_PROTOCOL_TEST_DIR "/ws_server.js");
        return tls;
    }

    qor::protocol::testing::ProcessPeer node_;
    unsigned short port_;
};

// An empty FlagSet leaves UseTls unset, so the connection is plain WebSocket.
std::shared_ptr<Peer> MakePlain(boost::asio::io_context& context)
{
    return std::make_shared<Peer>(context, Peer::FlagSet{}, ssl::Method::Tls);
}

TEST(Websocket, ExchangesTextBinaryAndEmptyMessages)
{
    NodeWebsocket node;
    boost::asio::io_context context;
    auto const peer = MakePlain(context);
    std::string headers;
    // 16 << 20 is 16777216 bytes, far above the 4096-byte recording threshold, so its echo is
    // recorded as "<16777216 bytes>".
    std::string const big(16 << 20, 'z');
    peer->next = [&](Peer& self, std::string const& event) {
        if (event == "connect") {
            self.Read();
        } else if (event.starts_with("read:[")) {
            headers = event.substr(5);
            self.Write(MakeBuffer("hello"));
            // The empty message's echo is recorded as "read:", which triggers the binary step.
            self.Write(MakeBuffer(""));
        } else if (event == "read:") {
            self.SetBinary(true);
            self.Write(MakeBuffer(std::string("\0\x01\xff", 3)));
        } else if (event == std::string("read:\0\x01\xff", 8)) {
            self.Write(MakeBuffer(big));
        } else if (event == "read:<16777216 bytes>") {
            self.Close();
        }
    };
    // The headers are given out of name order, and Host and User-Agent replace the client's own
    // values; the checks below confirm both behaviours in what the server saw.
    peer->Connect("127.0.0.1", node.Port(), "/chat",
                  {{"X-B", "2"}, {"X-A", "1"}, {"Host", "example.test:1"}, {"User-Agent", "tester"}});
    RunFor(context, std::chrono::seconds(20));
    // Messages arrive in order; a write's end may come after the echo of what it sent.
    Events reads;
    // Write completions interleave with echoes, so only the reads are compared in order.
    std::ranges::copy_if(peer->events, std::back_inserter(reads), [](auto const& e) { return e.starts_with("read:"); });
    EXPECT_EQ(reads, (Events{"read:" + headers, "read:hello", "read:", std::string("read:\0\x01\xff", 8),
                             "read:<16777216 bytes>"}));
    // The four writes are "hello", the empty message, the three binary bytes and the 16 MiB
    // message.
    EXPECT_EQ(std::ranges::count(peer->events, "write"), 4);
    EXPECT_EQ(peer->events.front(), "connect");
    // 1 connect + 5 reads + 4 writes = 10, so the Close produced no error event.
    EXPECT_EQ(peer->events.size(), 10u) << "nothing but connect, five reads and four writes";
    // One Host and one User-Agent, the caller's; its own fields in name order.
    EXPECT_NE(headers.find(R"("Host","example.test:1")"), std::string::npos) << headers;
    // Searching again from just past the first "Host" must find nothing, so the client sent only
    // one Host field.
    EXPECT_EQ(headers.find("\"Host\"", headers.find("\"Host\"") + 1), std::string::npos) << headers;
    EXPECT_NE(headers.find(R"("User-Agent","tester")"), std::string::npos) << headers;
    EXPECT_EQ(headers.find("Boost.Beast"), std::string::npos) << headers;
    EXPECT_LT(headers.find("X-A"), headers.find("X-B")) << headers;
}

// Writing "ping" makes the server answer "pong p1", and writing "close" makes the server close.
// Expected events: connect, the header read, a write, the pong read and a write, five in all, with
// no error.
TEST(Websocket, AnswersPingsAndEndsQuietlyWhenThePeerCloses)
{
    NodeWebsocket node;
    boost::asio::io_context context;
    auto const peer = MakePlain(context);
    peer->next = [](Peer& self, std::string const& event) {
        if (event == "connect")
            self.Read();
        else if (event.starts_with("read:["))
            self.Write(MakeBuffer("ping"));
        else if (event == "read:pong p1")
            self.Write(MakeBuffer("close"));
    };
    peer->Connect("127.0.0.1", node.Port(), "/", {});
    RunFor(context);
    // Each write's end may come after the answer to it.
    ASSERT_EQ(peer->events.size(), 5u);
    EXPECT_NE(std::ranges::find(peer->events, "read:pong p1"), peer->events.end());
    EXPECT_EQ(std::ranges::count(peer->events, "write"), 2) << "the peer's close is no error";
}

// A throw from the read callback is reported exactly once as "error:" plus its message. Afterwards
// the Write inside the error callback adds no "write" event, so the list ends at connect, the
// header read and the error.
TEST(Websocket, ThrowingOnReadIsReportedOnceAndStopsEverything)
{
    NodeWebsocket node;
    boost::asio::io_context context;
    auto const peer = MakePlain(context);
    peer->next = [](Peer& self, std::string const& event) {
        if (event == "connect")
            self.Read();
        else if (event.starts_with("read:"))
            throw std::runtime_error("unreadable");
        else if (event.starts_with("error:"))
            self.Write(MakeBuffer("dropped")); // inactive now: nothing is sent
    };
    peer->Connect("127.0.0.1", node.Port(), "/", {});
    RunFor(context, std::chrono::seconds(2));
    ASSERT_EQ(peer->events.size(), 3u);
    EXPECT_EQ(peer->events[2], "error:unreadable");
}

TEST(Websocket, ConnectFailureIsReported)
{
    boost::asio::io_context context;
    auto const peer = MakePlain(context);
    // Nothing listens on the free port, so the only event is the system's connection-refused
    // message.
    peer->Connect("127.0.0.1", qor::protocol::testing::FreeTcpPort(), "/", {});
    RunFor(context);
    EXPECT_EQ(peer->events, (Events{"error:Connection refused"}));
}

TEST(Websocket, ProtocolViolationOfASilentPeerIsReportedAndDropped)
{
    NodeWebsocket node;
    boost::asio::io_context context;
    // The fourth constructor argument is the close time-out, set here to 1 s.
    auto const peer = std::make_shared<Peer>(context, Peer::FlagSet{}, ssl::Method::Tls, std::chrono::seconds(1));
    peer->next = [](Peer& self, std::string const& event) {
        if (event == "connect")
            self.Read();
        else if (event.starts_with("read:["))
            self.Write(MakeBuffer("invalid"));
    };
    peer->Connect("127.0.0.1", node.Port(), "/", {});
    // The closing handshake that the violation starts waits the close
    // time-out for a peer that never answers it.
    RunFor(context, std::chrono::seconds(15));
    // Stopped means the run ran out of work before the 15-second limit, so the client released its
    // socket and timers.
    EXPECT_TRUE(context.stopped()) << "the connection is still held";
    ASSERT_EQ(peer->events.size(), 4u);
    EXPECT_EQ(peer->events.back(), "error:The WebSocket frame payload was not valid utf8");
}

// Accepts one WebSocket upgrade on loopback, then reads and drops whatever
// comes until the client goes: a close frame is never answered.
class DeafPeer {
public:
    // Uses blocking calls on its own thread. After the handshake it reads raw bytes from the TCP
    // layer under the WebSocket stream, so a close frame is consumed but never answered. The
    // shared error code skips each later step once one has failed, and the loop ends when the
    // client drops the connection.
    DeafPeer()
        : acceptor_(context_, {boost::asio::ip::address_v4::loopback(), 0})
        , thread_([this] {
              boost::beast::websocket::stream<boost::asio::ip::tcp::socket> stream(context_);
              boost::system::error_code error;
              acceptor_.accept(stream.next_layer(), error);
              stream.accept(error);
              char bytes[512];
              while (!error)
                  stream.next_layer().read_some(boost::asio::buffer(bytes), error);
          })
    {
    }
    // Returns once the client has disconnected and the read loop has failed.
    ~DeafPeer() { thread_.join(); }
    unsigned short Port() const { return acceptor_.local_endpoint().port(); }

private:
    boost::asio::io_context context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
};

// The client closes right after connecting. With a 1-second close time-out it must stop on its
// own, and the time-out adds no error event.
TEST(Websocket, CloseEndsWithinTheCloseTimeoutWhenThePeerNeverAnswers)
{
    DeafPeer deaf;
    boost::asio::io_context context;
    auto const peer = std::make_shared<Peer>(context, Peer::FlagSet{}, ssl::Method::Tls, std::chrono::seconds(1));
    peer->next = [](Peer& self, std::string const& event) {
        if (event == "connect")
            self.Close();
    };
    peer->Connect("127.0.0.1", deaf.Port(), "/", {});
    // Beast alone would wait its 30-second handshake limit for the answer.
    RunFor(context, std::chrono::seconds(15));
    EXPECT_TRUE(context.stopped()) << "the close still waits for the peer";
    EXPECT_EQ(peer->events, Events{"connect"}) << "a close that the time-out ends stays quiet";
}

// Accepts one WebSocket upgrade on loopback and answers the client's close
// frame `delay` after the frame arrives (or once released), then closes its
// side.
class SlowCloser {
public:
    // After the handshake the thread waits until the client's close frame makes the socket
    // readable, then waits `delay` or until released. stream.read then processes the frame, sends
    // the answer, and stores websocket::error::closed in ended_. Any earlier failure is stored in
    // ended_ and ends the thread.
    explicit SlowCloser(std::chrono::milliseconds delay)
        : acceptor_(context_, {boost::asio::ip::address_v4::loopback(), 0})
        , thread_([this, delay] {
              boost::beast::websocket::stream<boost::asio::ip::tcp::socket> stream(context_);
              acceptor_.accept(stream.next_layer(), ended_);
              if (!ended_)
                  stream.accept(ended_);
              if (!ended_)
                  stream.next_layer().wait(boost::asio::ip::tcp::socket::wait_read, ended_);
              if (ended_)
                  return;
              released_.get_future().wait_for(delay);
              boost::beast::flat_buffer buffer;
              stream.read(buffer, ended_);
          })
    {
    }
    // set_value cuts the delay short. joinable is checked because Ended may already have joined
    // the thread.
    ~SlowCloser()
    {
        released_.set_value();
        if (thread_.joinable())
            thread_.join();
    }
    unsigned short Port() const { return acceptor_.local_endpoint().port(); }
    // How the peer's read ended: websocket::error::closed after a complete
    // closing handshake.
    boost::system::error_code Ended()
    {
        // Joining first ensures that the thread's final write to ended_ is complete and visible
        // before it is read.
        thread_.join();
        return ended_;
    }

private:
    boost::asio::io_context context_;
    boost::asio::ip::tcp::acceptor acceptor_;
    boost::system::error_code ended_;
    std::promise<void> released_;
    std::thread thread_;
};

// Positive close time-outs, including ones too large for the clock, wait for the 200 ms answer,
// while zero and negative ones drop the connection at once. For example, 300 years is about
// 9.46e18 ns, more than the roughly 9.22e18 that a signed 64-bit nanosecond count can hold.
TEST(Websocket, CloseTimeoutsOfAnySizeWaitOrDropAsTheySay)
{
    using std::chrono::milliseconds;
    constexpr milliseconds Delay{200};
    struct Row {
        char const* name;
        milliseconds limit;
        bool waits;
    };
    Row const rows[] = {
        {"largest", milliseconds::max(), true},
        {"300 years", std::chrono::hours(24 * 365 * 300), true},
        {"5 s", std::chrono::seconds(5), true},
        {"zero", milliseconds(0), false},
        {"-5 s", std::chrono::seconds(-5), false},
        {"most negative", milliseconds::min(), false},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        SlowCloser closer(Delay);
        boost::asio::io_context context;
        auto const peer = std::make_shared<Peer>(context, Peer::FlagSet{}, ssl::Method::Tls, row.limit);
        // Set when Close is called, so `took` measures from Close until the run ends.
        std::chrono::steady_clock::time_point closed;
        peer->next = [&](Peer& self, std::string const& event) {
            if (event != "connect")
                return;
            closed = std::chrono::steady_clock::now();
            self.Close();
        };
        peer->Connect("127.0.0.1", closer.Port(), "/", {});
        RunFor(context, std::chrono::seconds(5));
        auto const took = std::chrono::steady_clock::now() - closed;
        EXPECT_TRUE(context.stopped()) << "the close still waits for the peer";
        EXPECT_EQ(peer->events, Events{"connect"});
        if (row.waits) {
            EXPECT_GE(took, Delay) << "dropped before the peer answered";
            // Closed on the server's side shows that the closing handshake completed instead of
            // the connection being dropped.
            EXPECT_EQ(closer.Ended(), boost::beast::websocket::error::closed);
        } else {
            EXPECT_LT(took, Delay) << "waited for the peer";
        }
    }
}

// With a 2-second idle limit, the client sends keep-alive pings while 3 s pass in silence. The
// server's "pings" reply must not report 0. Then a message of (16 << 20) + 1 bytes, one more than
// the size the first test shows passing, must end the connection with the message-limit error.
// Expected events: connect, the header read, a write, the pings read, a write and the error.
TEST(Websocket, KeepAlivePingsAndTheMessageLimit)
{
    NodeWebsocket node;
    boost::asio::io_context context;
    boost::asio::steady_timer idle(context);
    auto const peer = MakePlain(context);
    peer->next = [&](Peer& self, std::string const& event) {
        if (event == "connect") {
            self.SetTimeout(std::chrono::seconds(2));
            self.Read();
        } else if (event.starts_with("read:[")) {
            // Idle for several half-limits and past the limit: pings keep the
            // connection open.
            idle.expires_after(std::chrono::milliseconds(3000));
            // 3000 ms is one and a half idle limits, enough for several half-limit pings.
            idle.async_wait([&](auto) { self.Write(MakeBuffer("pings")); });
        } else if (event.starts_with("read:pings")) {
            // On a loaded machine the burst may take longer than the idle
            // limit to begin; it is the message limit that must end it.
            self.SetTimeout(std::chrono::seconds(60));
            self.Write(MakeBuffer("burst 1 " + std::to_string((16 << 20) + 1)));
        }
    };
    peer->Connect("127.0.0.1", node.Port(), "/", {});
    RunFor(context, std::chrono::seconds(60));
    ASSERT_EQ(peer->events.size(), 6u);
    EXPECT_EQ(std::ranges::count(peer->events, "write"), 2);
    auto const pings = std::ranges::find_if(peer->events, [](auto const& e) { return e.starts_with("read:pings"); });
    ASSERT_NE(pings, peer->events.end());
    EXPECT_NE(*pings, "read:pings 0");
    EXPECT_EQ(peer->events.back(), "error:The WebSocket message exceeded the locally configured limit");
}

// hours::max lies far beyond the clock's range; it must mean that there is no limit, not a
// deadline that has already passed, so the exchange ends without any error event.
TEST(Websocket, TimeLimitBeyondTheClocksRangeMeansNone)
{
    NodeWebsocket node;
    boost::asio::io_context context;
    auto const peer = MakePlain(context);
    peer->next = [&](Peer& self, std::string const& event) {
        if (event == "connect") {
            self.SetTimeout(std::chrono::hours::max());
            self.Read();
        } else if (event.starts_with("read:[")) {
            self.Write(MakeBuffer("hello"));
        } else if (event == "read:hello") {
            self.Close();
        }
    };
    peer->Connect("127.0.0.1", node.Port(), "/", {});
    RunFor(context, std::chrono::seconds(10));
    EXPECT_EQ(std::ranges::count(peer->events, "read:hello"), 1);
    EXPECT_TRUE(std::ranges::none_of(peer->events, [](auto const& e) { return e.starts_with("error:"); }));
}

// Four threads run the context while the main thread writes from outside it; the 300 echoes must
// come back as 0 through 299 in order. The work guard keeps run from returning while the
// connection is idle, and the promises carry the connected and all-echoed signals across threads.
TEST(Websocket, ContextRunByManyThreads)
{
    NodeWebsocket node;
    boost::asio::io_context context;
    auto const peer = MakePlain(context);
    constexpr int Count = 300;
    std::promise<void> connected;
    std::promise<void> echoed;
    int reads = 0;
    bool inOrder = true;
    peer->next = [&](Peer& self, std::string const& event) {
        if (event == "connect") {
            self.Read();
        } else if (event.starts_with("read:[")) {
            connected.set_value();
        } else if (event.starts_with("read:")) {
            inOrder = inOrder && event == "read:" + std::to_string(reads);
            if (++reads == Count)
                echoed.set_value();
        }
    };
    auto work = boost::asio::make_work_guard(context);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] { context.run(); });
    peer->Connect("127.0.0.1", node.Port(), "/", {});
    bool const up = connected.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    for (int i = 0; up && i < Count; ++i)
        peer->Write(MakeBuffer(std::to_string(i)));
    bool const done = up && echoed.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // After Close, resetting the guard lets each run call return once no work is left, so the
    // joins end.
    peer->Close();
    work.reset();
    for (auto& thread : threads)
        thread.join();
    // On failure, the last event shows where the exchange stopped.
    ASSERT_TRUE(done) << peer->events.back();
    EXPECT_TRUE(inOrder);
}

class WebsocketTls : public testing_support::TempDirTest {};

TEST_F(WebsocketTls, VerifiesTheServerUnlessTurnedOff)
{
    // The validity range covers the time the test runs, so only the name and the verify flag
    // decide each row.
    auto const pem = tls_test::MakeCertificate({{"CN", "localhost"}}, "20240101000000Z", "20991231000000Z");
    WriteFile("cert.pem", pem.certificate);
    WriteFile("key.pem", pem.key);
    ::setenv("SSL_CERT_FILE", (Dir() / "cert.pem").c_str(), 1);
    // Given the certificate and key paths, the Node server serves TLS.
    NodeWebsocket node({(Dir() / "cert.pem").string(), (Dir() / "key.pem").string()});
    for (auto const& row : tls_test::VerifyCases()) {
        SCOPED_TRACE(row.name);
        boost::asio::io_context context;
        auto const peer = std::make_shared<Peer>(context, row.flags, ssl::Method::Tls);
        peer->next = [](Peer& self, std::string const& event) {
            if (event == "connect")
                self.Close();
        };
        peer->Connect(row.host, node.Port(), "/", {});
        RunFor(context);
        ASSERT_EQ(peer->events.size(), 1u);
        if (row.verifies)
            EXPECT_EQ(peer->events[0], "connect");
        else
            EXPECT_NE(peer->events[0].find("certificate verify failed"), std::string::npos) << peer->events[0];
    }
    ::unsetenv("SSL_CERT_FILE");
}

// The server accepts the TCP connection but never speaks, so the client's TLS handshake stalls
// until the client's time-out ends it within 25 s.
TEST_F(WebsocketTls, TimeOutLetsGoOfAStalledTlsHandshake)
{
    boost::asio::io_context serverContext;
    boost::asio::ip::tcp::acceptor acceptor(serverContext, {boost::asio::ip::address_v4::loopback(), 0});
    boost::asio::ip::tcp::socket silent(serverContext);
    std::thread accept([&] { acceptor.accept(silent); });
    boost::asio::io_context context;
    auto const peer = std::make_shared<Peer>(context, Peer::FlagSet{ssl::Flags::UseTls}, ssl::Method::Tls);
    peer->Connect("localhost", acceptor.local_endpoint().port(), "/", {});
    RunFor(context, std::chrono::seconds(25));
    // accept returns as soon as the client has connected, so the join does not block.
    accept.join();
    EXPECT_EQ(peer->events, (Events{"error:A timeout has occurred"}));
    // A count of 1 means that no pending handler still holds a shared_ptr to the peer.
    EXPECT_EQ(peer.use_count(), 1) << "an operation still holds the connection";
}

} // namespace
} // namespace qor::protocol::network::http
