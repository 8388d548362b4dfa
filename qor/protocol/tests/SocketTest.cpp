/*
 * Tests the TCP Socket template through Recorder, a subclass that logs each callback as a string
 * and lets each test react through its `next` hook, against peers on threads of the test, raw
 * acceptors, a name server inside namespaces of its own and openssl s_server. A test usually
 * installs `next`, calls Start, drives the context with RunFor and compares the whole event list,
 * so both the order of callbacks and the absence of extra ones are checked. Reactions in `next`
 * run inside the socket's own callbacks, which is how tests reach re-entrant cases such as Start
 * from within a time-out report.
 */
#include "qor/protocol/network/tcp/Socket.h"

#include "HangingListener.h"
#include "Namespaces.h"
#include "ProcessPeer.h"
#include "TlsFixture.h"
#include "UdpPeer.h"
#include "testing/MessageOf.h"
#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

namespace qor::protocol::network::tcp {
namespace {

using boost::asio::ip::tcp;
using qor::protocol::testing::MakeBuffer;
using qor::protocol::testing::RunFor;
using Events = std::vector<std::string>;

// Records every event; `next` steers the connection after each one.
class Recorder : public Socket<Recorder>, public std::enable_shared_from_this<Recorder> {
public:
    using Socket::Socket;

    void OnConnect() override { Record("connect"); }
    void OnWrite() override { Record("write"); }
    void OnRead(std::shared_ptr<qor::container::Buffer> buffer) override
    {
        // The read event carries the buffer's text, so the expected lists show exactly which bytes
        // each read delivered.
        Record("read:" + std::string(buffer->ToStringView()));
    }
    void OnError(std::string const& error) override { Record("error:" + error); }

    Events events;
    std::function<void(Recorder&, std::string const&)> next;

private:
    void Record(std::string event)
    {
        // The event is stored before `next` runs, so `next` sees it as events.back() and counted
        // in events.size().
        events.push_back(event);
        if (next)
            next(*this, event);
    }
};

std::shared_ptr<Recorder> MakePlain(boost::asio::io_context& context, int seconds = 5)
{
    // An empty flag set leaves TLS off; the method is then not examined, as the last test shows,
    // and `seconds` is the time-out given to Socket.
    return std::make_shared<Recorder>(context, std::chrono::seconds(seconds), Recorder::FlagSet{},
                                      ssl::Method::Tls);
}

// A one-connection server on a thread of the test: `script` runs on the
// accepted socket; the socket closes when it returns.
class ScriptedServer {
public:
    // Members start in declaration order, so the acceptor is listening before the thread starts
    // and Port is valid as soon as the constructor returns.
    explicit ScriptedServer(std::function<void(tcp::socket&)> script)
        : acceptor_(context_, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0))
        , thread_([this, script = std::move(script)] {
            tcp::socket socket(context_);
            // Blocks until the test's client connects; context_ is never run because only blocking
            // calls are used.
            acceptor_.accept(socket);
            script(socket);
        })
    {
    }
    // Joining here keeps the script's captured references alive until it ends; each test must
    // therefore connect, or the accept and so this join never return.
    ~ScriptedServer() { Join(); }
    void Join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    unsigned short Port() const { return acceptor_.local_endpoint().port(); }

private:
    boost::asio::io_context context_;
    tcp::acceptor acceptor_;
    std::thread thread_;
};

// What arrives of `size` bytes before the peer closes.
std::string ReadExactly(tcp::socket& socket, std::size_t size)
{
    std::string bytes(size, '\0');
    boost::system::error_code ignored;
    // Errors are ignored and the string is cut to the bytes read, so a close by the peer ends the
    // wait; tests ask for 1 byte to wait until the client closes.
    bytes.resize(boost::asio::read(socket, boost::asio::buffer(bytes), ignored));
    return bytes;
}

TEST(TcpSocket, ReadsExactCountsAndDelimitersWithCarryOver)
{
    ScriptedServer server([](tcp::socket& socket) {
        // Header and body go out in one write, so the client receives more than its delimited read
        // asks for.
        boost::asio::write(socket, boost::asio::buffer(std::string("HEAD\r\n\r\nBODY12345")));
        // The server waits for the client's "x" before sending "abc", so the client's Read(3)
        // needs new bytes from the network.
        EXPECT_EQ(ReadExactly(socket, 1), "x");
        boost::asio::write(socket, boost::asio::buffer(std::string("abc")));
        ReadExactly(socket, 1);
    });
    boost::asio::io_context context;
    auto socket = MakePlain(context);
    // Trace: ReadUntil yields "HEAD\r\n\r\n" while "BODY12345" has already arrived with it;
    // Read(4) then gives "BODY", Read(0) an empty read, Read(5) "12345", all from those
    // carried-over bytes.
    socket->next = [](Recorder& self, std::string const& event) {
        if (event == "connect")
            self.ReadUntil("\r\n\r\n");
        else if (event == "read:HEAD\r\n\r\n")
            self.Read(4); // served from the bytes that came with the header
        else if (event == "read:BODY")
            self.Read(0);
        else if (event == "read:")
            self.Read(5);
        else if (event == "read:12345") {
            self.Write(MakeBuffer("x"));
            self.Read(3);
        } else if (event == "read:abc")
            self.Write(MakeBuffer("y"));
        else if (event == "write" && self.events.back() == "write" && self.events.size() > 7)
            self.Close();
    };
    socket->Start("127.0.0.1", server.Port());
    RunFor(context);
    EXPECT_EQ(socket->events, (Events{"connect", "read:HEAD\r\n\r\n", "read:BODY", "read:", "read:12345", "write",
                                      "read:abc", "write"}));
}

TEST(TcpSocket, WritesQueuedBuffersInOrder)
{
    std::string received;
    ScriptedServer server([&](tcp::socket& socket) { received = ReadExactly(socket, 12); });
    boost::asio::io_context context;
    auto socket = MakePlain(context);
    socket->next = [](Recorder& self, std::string const& event) {
        // All four writes are queued at once from the connect event; each must be reported and
        // sent in order, so Close comes with the fifth event, the fourth write.
        if (event == "connect")
            for (auto const* text : {"one", "two", "three", "!"})
                self.Write(MakeBuffer(text));
        else if (self.events.size() == 5)
            self.Close();
    };
    socket->Start("127.0.0.1", server.Port());
    RunFor(context);
    EXPECT_EQ(socket->events, (Events{"connect", "write", "write", "write", "write"}));
    server.Join();
    // 12 is the total length of the four texts, so the server reads all of them unless the client
    // closes first.
    EXPECT_EQ(received, "onetwothree!");
}

TEST(TcpSocket, ShortExactReadDeliversWhatArrivedThenTheError)
{
    ScriptedServer server([](tcp::socket& socket) { boost::asio::write(socket, boost::asio::buffer(std::string("abc"))); });
    boost::asio::io_context context;
    auto socket = MakePlain(context);
    socket->next = [](Recorder& self, std::string const& event) {
        if (event == "connect")
            self.Read(10);
    };
    socket->Start("127.0.0.1", server.Port());
    RunFor(context);
    // Only 3 of the 10 bytes arrive before the server closes; they must be delivered as a read
    // before the end-of-file error.
    EXPECT_EQ(socket->events, (Events{"connect", "read:abc", "error:End of file"}));
}

TEST(TcpSocket, DelimitedReadIsBounded)
{
    ScriptedServer server([](tcp::socket& socket) {
        boost::asio::write(socket, boost::asio::buffer(std::string(100, 'x')));
        char byte;
        boost::system::error_code ignored;
        // Waits without reading, so the connection stays open and the client's read can end only
        // through its 50-byte bound.
        socket.read_some(boost::asio::buffer(&byte, 1), ignored);
    });
    boost::asio::io_context context;
    auto socket = MakePlain(context);
    socket->next = [](Recorder& self, std::string const& event) {
        if (event == "connect")
            self.ReadUntil("\n", 50);
        else if (event.starts_with("error:"))
            self.Close();
    };
    socket->Start("127.0.0.1", server.Port());
    RunFor(context);
    EXPECT_EQ(socket->events, (Events{"connect", "error:No delimiter within 50 bytes"}));
}

TEST(TcpSocket, ReadWhileReadingThrowsOutOfTheRun)
{
    ScriptedServer server([](tcp::socket& socket) { ReadExactly(socket, 1); });
    boost::asio::io_context context;
    auto socket = MakePlain(context);
    socket->next = [](Recorder& self, std::string const& event) {
        if (event == "connect") {
            // A second Read while the first is pending throws from within this handler, so the
            // exception leaves context.run_for.
            self.Read(1);
            self.Read(1);
        }
    };
    socket->Start("127.0.0.1", server.Port());
    EXPECT_EQ(testing_support::MessageOf<std::runtime_error>([&] { context.run_for(std::chrono::seconds(5)); }),
              "Read queueing is not permitted!");
    // The socket is used again after the exception; the server's one-byte read takes this "z" and
    // lets the server thread end.
    socket->Write(MakeBuffer("z"));
    RunFor(context);
}

TEST(TcpSocket, TimeOutIsReportedOnce)
{
    ScriptedServer server([](tcp::socket& socket) { ReadExactly(socket, 1); });
    boost::asio::io_context context;
    // A 1-second time-out, while the server never writes, so the read cannot finish in time.
    auto socket = MakePlain(context, 1);
    socket->next = [](Recorder& self, std::string const& event) {
        if (event == "connect")
            self.Read(1);
    };
    socket->Start("127.0.0.1", server.Port());
    RunFor(context);
    // The aborted read's own error stays silent.
    EXPECT_EQ(socket->events, (Events{"connect", "error:A timeout has occurred"}));
}

TEST(TcpSocket, EveryStartReportsItsOwnFailure)
{
    boost::asio::io_context context;
    // Nothing is expected to listen on this port, so each connect is refused.
    auto const port = qor::protocol::testing::FreeTcpPort();
    auto socket = MakePlain(context);
    socket->Start("127.0.0.1", port);
    RunFor(context);
    // A second Start on the same object after a failure must report its own refusal.
    socket->Start("127.0.0.1", port);
    RunFor(context);
    EXPECT_EQ(socket->events, (Events{"error:Connection refused", "error:Connection refused"}));
}

TEST(TcpSocket, RestartAfterATimeOutHearsNothingOfTheOldAttempt)
{
    boost::asio::io_context context;
    // Connections wait in the backlog: connected, never answered.
    tcp::acceptor silent(context, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    auto const port = silent.local_endpoint().port();
    auto socket = MakePlain(context, 1);
    int connects = 0;
    // The first connection, sitting in the backlog, reads and times out; the second connect, also
    // only in the backlog, closes the socket so the run ends. No error from the aborted first read
    // may appear.
    socket->next = [&](Recorder& self, std::string const& event) {
        if (event == "connect" && ++connects == 1)
            self.Read(1);
        else if (event == "connect")
            self.Close();
        else if (event == "error:A timeout has occurred") // start again once this report has returned
            boost::asio::post(context, [&self, port] { self.Start("127.0.0.1", port); });
    };
    socket->Start("127.0.0.1", port);
    RunFor(context);
    // The read that the time-out aborted completes after the new Start.
    EXPECT_EQ(socket->events, (Events{"connect", "error:A timeout has occurred", "connect"}));
}

TEST(TcpSocket, StartFromInsideATimeOutReportGoesAhead)
{
    boost::asio::io_context context;
    // The first Start targets `full`, and the expected list holds a time-out with no connect
    // before it, so connecting there must not complete within 1 second.
    HangingListener const full(context);
    tcp::acceptor accepting(context, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    auto const port = accepting.local_endpoint().port();

    auto socket = MakePlain(context, 1);
    // Unlike the test above, Start is called directly inside the time-out report, and the new
    // attempt to the accepting port must still reach connect.
    socket->next = [port](Recorder& self, std::string const& event) {
        if (event == "error:A timeout has occurred")
            self.Start("127.0.0.1", port); // inside the report
        else if (event == "connect")
            self.Close();
    };
    socket->Start("127.0.0.1", full.Port());
    RunFor(context);
    EXPECT_EQ(socket->events, (Events{"error:A timeout has occurred", "connect"}));
}

TEST(TcpSocket, RestartLeavesUnreadAndUnwrittenBytesBehind)
{
    // The server runs blocking calls on its own context and thread, serving two connections one
    // after the other.
    boost::asio::io_context serverContext;
    tcp::acceptor acceptor(serverContext, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    std::string received;
    std::thread server([&] {
        tcp::socket first(serverContext);
        acceptor.accept(first);
        // More is sent than the client's "|" read takes, so "left over" stays unread when the
        // client restarts.
        boost::asio::write(first, boost::asio::buffer(std::string("abc|left over")));
        ReadExactly(first, 1); // until the client closes
        tcp::socket second(serverContext);
        acceptor.accept(second);
        boost::asio::write(second, boost::asio::buffer(std::string("new!")));
        received = ReadExactly(second, 1);
    });
    boost::asio::io_context context;
    auto socket = MakePlain(context);
    // Writes before any connection fail; the one queued behind is dropped.
    socket->Write(MakeBuffer("a"));
    socket->Write(MakeBuffer("b"));
    // Both writes run before any Start; the expected list holds one "Bad file descriptor" error,
    // for the first write only.
    RunFor(context);
    auto const port = acceptor.local_endpoint().port();
    socket->next = [port](Recorder& self, std::string const& event) {
        // events.size() tells the first connect from the second: the earlier write error is
        // already event 1.
        if (event == "connect" && self.events.size() == 2)
            self.ReadUntil("|");
        else if (event == "read:abc|") {
            // Close then Start inside the read report: the new connection must begin with nothing
            // of "left over", so Read(4) gives "new!".
            self.Close();
            self.Start("127.0.0.1", port);
        } else if (event == "connect")
            self.Read(4);
        else if (event == "read:new!")
            self.Write(MakeBuffer("x"));
        else if (event == "write")
            self.Close();
    };
    socket->Start("127.0.0.1", port);
    RunFor(context);
    // The write's handler has already closed; the expected list shows that this further Close adds
    // no event.
    socket->Close();
    RunFor(context);
    // The server ends once the client's close finishes its last read, with the "x" in received.
    server.join();
    EXPECT_EQ(socket->events,
              (Events{"error:Bad file descriptor", "connect", "read:abc|", "connect", "read:new!", "write"}));
    EXPECT_EQ(received, "x");
}

TEST(TcpSocket, AdoptedSocketReadsAndWritesWithoutStart)
{
    ScriptedServer server([](tcp::socket& socket) {
        boost::asio::write(socket, boost::asio::buffer(std::string("ping")));
        EXPECT_EQ(ReadExactly(socket, 4), "pong");
    });
    boost::asio::io_context context;
    tcp::socket connected(context);
    connected.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), server.Port()));
    // Built from an already connected socket, so there is no Start and no connect event; the test
    // begins with Read.
    auto socket = std::make_shared<Recorder>(std::move(connected), context, std::chrono::seconds(5));
    socket->next = [](Recorder& self, std::string const& event) {
        if (event == "read:ping")
            self.Write(MakeBuffer("pong"));
        else if (event == "write")
            self.Close();
    };
    socket->Read(4);
    RunFor(context);
    EXPECT_EQ(socket->events, (Events{"read:ping", "write"}));
}

// A name server on 127.0.0.1:53 that answers A questions with 127.0.0.1 and
// others with no address, holding its first answer back for `delay`.
class SlowNameServer {
public:
    explicit SlowNameServer(std::chrono::milliseconds delay)
        : socket_(context_, boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::loopback(), 53))
        , thread_([this, delay] { Serve(delay); })
    {
    }
    ~SlowNameServer()
    {
        // A blocked receive is not woken by a close, but by a datagram.
        stopping_ = true;
        boost::asio::ip::udp::socket waker(context_, boost::asio::ip::udp::v4());
        // An empty datagram to the server's own port wakes the blocked receive, which then sees
        // stopping_ and returns.
        waker.send_to(boost::asio::buffer("", 0), socket_.local_endpoint());
        thread_.join();
    }

private:
    void Serve(std::chrono::milliseconds delay)
    {
        // Every query is answered at once except the first, which waits `delay`; the loop ends
        // only on a receive error or a datagram after stopping_ is set.
        for (bool first = true;; first = false) {
            std::array<std::uint8_t, 512> query{};
            boost::asio::ip::udp::endpoint asker;
            boost::system::error_code error;
            auto const size = socket_.receive_from(boost::asio::buffer(query), asker, 0, error);
            if (error || stopping_)
                return;
            std::size_t end = 12; // the header, then the question's name, type and class
            // Walks the name's labels, each a length byte followed by that many bytes, up to the
            // zero byte that ends the name.
            while (end < size && query[end] != 0)
                end += query[end] + 1;
            // Steps past that zero byte and the four bytes of type and class; a query too short
            // for this is skipped without an answer.
            end += 5;
            if (end > size)
                continue;
            // The type's two bytes equal 1 for an A question.
            bool const a = query[end - 4] == 0 && query[end - 3] == 1;
            // The answer starts as a copy of the header and question, so it carries the query's
            // id.
            std::vector<std::uint8_t> answer(query.begin(), query.begin() + static_cast<std::ptrdiff_t>(end));
            answer[2] = 0x81;
            answer[3] = 0x80;
            answer[7] = a ? 1 : 0;
            answer[9] = answer[11] = 0;
            if (a)
                answer.insert(answer.end(), {0xc0, 0x0c, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4, 127, 0, 0, 1});
            if (first)
                std::this_thread::sleep_for(delay);
            socket_.send_to(boost::asio::buffer(answer), asker, 0, error);
        }
    }

    boost::asio::io_context context_;
    boost::asio::ip::udp::socket socket_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// Name resolution needs a name server the test controls: it runs itself
// again in network and mount namespaces of its own, where 127.0.0.1 is the
// name server, without touching the host.
class TcpSocketSlowName : public testing_support::TempDirTest {};

TEST_F(TcpSocketSlowName, TimedOutResolutionConnectsNowhere)
{
    if (!qor::protocol::testing::InOwnNamespaces()) {
        WriteFile("resolv.conf", "nameserver 127.0.0.1\n");
        qor::protocol::testing::RunAgainInOwnNamespaces("TcpSocketSlowName.TimedOutResolutionConnectsNowhere", "-rnm",
                                                        "mount --bind resolv.conf /etc/resolv.conf && ip link set lo up");
        return;
    }
    // The first answer is held 2.5 seconds, past the socket's 1-second time-out.
    SlowNameServer names(std::chrono::milliseconds(2500));
    boost::asio::io_context context;
    tcp::acceptor listening(context, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    auto socket = MakePlain(context, 1);
    // The port belongs to a real listener, so a connect after the late answer would succeed and
    // show up as a connect event.
    socket->Start("slow.test", listening.local_endpoint().port());
    RunFor(context);
    // The address that arrives after the time-out is not connected to.
    EXPECT_EQ(socket->events, (Events{"error:A timeout has occurred"}));
}

// TLS against `openssl s_server`. The trusted certificate is the only entry
// of SSL_CERT_FILE, which the client's default verify paths read.
class TcpSocketTls : public testing_support::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // Two certificates with the same name; only trusted goes into roots.pem, so only it is
        // trusted by the client.
        auto const trusted = tls_test::MakeCertificate({{"CN", "localhost"}}, "20240101000000Z", "20991231000000Z");
        auto const stranger = tls_test::MakeCertificate({{"CN", "localhost"}}, "20240101000000Z", "20991231000000Z");
        WriteFile("trusted.pem", trusted.certificate + trusted.key);
        WriteFile("stranger.pem", stranger.certificate + stranger.key);
        WriteFile("roots.pem", trusted.certificate);
        ::setenv("SSL_CERT_FILE", (Dir() / "roots.pem").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("SSL_CERT_FILE");
        TempDirTest::TearDown();
    }

    // The server shows the trusted certificate only to a client that names
    // "localhost" in its server name indication, the stranger to the others.
    std::unique_ptr<qor::protocol::testing::ProcessPeer> StartServer(unsigned short port, bool sni)
    {
        // -www makes s_server answer each HTTP request with a page whose first line is the one the
        // test expects.
        std::vector<std::string> arguments{"s_server", "-quiet", "-www", "-accept", std::to_string(port)};
        if (sni)
            arguments.insert(arguments.end(), {"-cert", "stranger.pem", "-cert2", "trusted.pem", "-servername", "localhost"});
        else
            arguments.insert(arguments.end(), {"-cert", "trusted.pem"});
        auto server = std::make_unique<qor::protocol::testing::ProcessPeer>("/usr/bin/openssl", arguments, Dir().string());
        // A server that does not come up fails the test with its output, but the pointer is still
        // returned.
        EXPECT_TRUE(qor::protocol::testing::WaitForPort(port)) << server->Output();
        return server;
    }
};

TEST_F(TcpSocketTls, VerifiesThePeerUnlessTurnedOff)
{
    auto const sniPort = qor::protocol::testing::FreeTcpPort();
    auto const sniServer = StartServer(sniPort, true);
    auto const plainPort = qor::protocol::testing::FreeTcpPort();
    auto const plainServer = StartServer(plainPort, false);
    using ssl::Flags;
    struct Case {
        char const* name;
        std::string host;
        unsigned short port;
        Recorder::FlagSet flags;
        bool connects;
    };
    // The client must send the host as server name to get the trusted certificate; by address it
    // gets the stranger, or the trusted one under a name that does not match; only NoVerifyPeer
    // lets a failed check through, and UseTls alone already verifies.
    Case const cases[] = {
        {"trusted name sent by SNI", "localhost", sniPort, {Flags::UseTls}, true},
        {"VerifyPeer asks for the same", "localhost", sniPort, {Flags::UseTls, Flags::VerifyPeer}, true},
        {"self-signed stranger refused", "127.0.0.1", sniPort, {Flags::UseTls}, false},
        {"trusted but for another name", "127.0.0.1", plainPort, {Flags::UseTls}, false},
        {"verification turned off", "127.0.0.1", sniPort, {Flags::UseTls, Flags::NoVerifyPeer}, true},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        boost::asio::io_context context;
        auto socket = std::make_shared<Recorder>(context, std::chrono::seconds(5), row.flags, ssl::Method::Tls);
        socket->next = [](Recorder& self, std::string const& event) {
            if (event == "connect") {
                self.Write(MakeBuffer("GET / HTTP/1.0\r\n\r\n"));
                self.ReadUntil("\r\n");
            } else if (event.starts_with("read:"))
                self.Close();
        };
        socket->Start(row.host, row.port);
        RunFor(context);
        if (row.connects) {
            // The write's end may come after the answer to it.
            auto events = socket->events;
            ASSERT_FALSE(events.empty());
            // The first event stays in place; the rest are sorted because the write and the read
            // may be reported in either order.
            std::sort(events.begin() + 1, events.end());
            EXPECT_EQ(events, (Events{"connect", "read:HTTP/1.0 200 ok\r\n", "write"}));
        } else {
            ASSERT_EQ(socket->events.size(), 1u);
            // A refused handshake yields a single error event whose text holds the verification
            // failure.
            EXPECT_NE(socket->events[0].find("certificate verify failed"), std::string::npos) << socket->events[0];
        }
    }
}

TEST_F(TcpSocketTls, SilentPeerTimesOutTheHandshake)
{
    // The server reads and never answers, so the client's handshake gets no reply; the large count
    // keeps it reading until the client closes.
    ScriptedServer server([](tcp::socket& socket) { ReadExactly(socket, 1 << 20); });
    boost::asio::io_context context;
    auto socket = std::make_shared<Recorder>(context, std::chrono::seconds(1), Recorder::FlagSet{ssl::Flags::UseTls},
                                             ssl::Method::Tls);
    socket->Start("127.0.0.1", server.Port());
    RunFor(context);
    EXPECT_EQ(socket->events, (Events{"error:A timeout has occurred"}));
}

TEST_F(TcpSocketTls, RestartAfterAHandshakeTimeOut)
{
    boost::asio::io_context context;
    // Connections wait in the backlog: connected, never answered.
    tcp::acceptor silent(context, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    auto const port = silent.local_endpoint().port();
    auto socket = std::make_shared<Recorder>(context, std::chrono::seconds(1), Recorder::FlagSet{ssl::Flags::UseTls},
                                             ssl::Method::Tls);
    socket->next = [&](Recorder& self, std::string const&) {
        // The first time-out posts a second Start against the same silent acceptor; that attempt
        // times out too, giving exactly two reports.
        if (self.events.size() == 1) // start again once this report has returned
            boost::asio::post(context, [&self, port] { self.Start("127.0.0.1", port); });
    };
    socket->Start("127.0.0.1", port);
    RunFor(context);
    // The aborted handshake of the first attempt completes after the second
    // has begun with a TLS stream of its own.
    EXPECT_EQ(socket->events, (Events{"error:A timeout has occurred", "error:A timeout has occurred"}));
}

TEST(TcpSocketConstruction, UnknownMethodThrowsOnlyWithTls)
{
    boost::asio::io_context context;
    // The test treats 6 as a method the constructor does not know.
    auto const method = static_cast<ssl::Method>(6);
    EXPECT_EQ(testing_support::MessageOf<std::runtime_error>([&] {
                  Recorder(context, std::chrono::seconds(1), Recorder::FlagSet{ssl::Flags::UseTls}, method);
              }),
              "Unknown SSL method");
    // Without UseTls the method is not examined, so the same value constructs without throwing.
    EXPECT_NO_THROW(Recorder(context, std::chrono::seconds(1), Recorder::FlagSet{}, method));
}

} // namespace
} // namespace qor::protocol::network::tcp
