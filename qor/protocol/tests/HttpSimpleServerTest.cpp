/*
 * Tests SimpleServer over real loopback connections: routing by target, the 400 and 500 answers,
 * when a connection is kept or closed, the read time-out, recovery after running out of
 * descriptors, real command-line clients, work spread over several threads, and Stop and Listen
 * from any thread. Most tests run the server on a ContextThread and act as blocking clients on the
 * test's own thread. Calls into the server go through ContextThread::Call so that they run on a
 * context thread. The exceptions are tests that call from their own thread on purpose.
 */
#include "qor/protocol/network/http/SimpleServer.h"

#include "ContextThread.h"
#include "DescriptorLimit.h"
#include "LoopbackPeer.h"
#include "OverlappingPredicate.h"
#include "RestartUnderLoad.h"
#include "testing/MessageOf.h"
#include "testing/Subprocess.h"

#include <gtest/gtest.h>

#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/version.hpp>

#include <unistd.h>

namespace qor::protocol::network::http {
namespace {

using boost::asio::ip::tcp;
using qor::protocol::testing::ContextThread;
using qor::protocol::testing::DescriptorLimit;
using qor::protocol::testing::LoopbackPeer;
using qor::protocol::testing::OverlappingPredicate;
using qor::protocol::testing::RestartUnderLoad;
namespace beast_http = boost::beast::http;

// Builds a 200 text answer that keeps the request's HTTP version and keep-alive choice;
// prepare_payload sets Content-Length from the body, which RawClient::Receive relies on to find
// the end.
server::Response Text(server::Request const& request, std::string body)
{
    server::Response response(beast_http::status::ok, request.version());
    response.set(beast_http::field::content_type, "text/plain");
    response.keep_alive(request.keep_alive());
    response.body() = std::move(body);
    response.prepare_payload();
    return response;
}

// A blocking client of raw bytes on one connection.
class RawClient {
public:
    // The client has its own io_context, used only for blocking calls, so it never competes for
    // the server's threads.
    explicit RawClient(unsigned short port) : socket_(context_)
    {
        socket_.connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
    }
    void Send(std::string const& bytes) { boost::asio::write(socket_, boost::asio::buffer(bytes)); }
    // One response whose body is delimited by Content-Length.
    std::string Receive()
    {
        boost::system::error_code error;
        // read_until may read past the header into pending_; header counts the bytes up to and
        // including the blank line, and any surplus stays there for the next response.
        auto const header = boost::asio::read_until(socket_, boost::asio::dynamic_buffer(pending_), "\r\n\r\n", error);
        if (error)
            return "(" + error.message() + ")";
        auto const at = pending_.find("Content-Length: ");
        // The length is taken only when the field lies inside this header (at < header); for
        // "Content-Length: 4" the digits after the 16-character prefix give 4, and without the
        // field the length is 0.
        std::size_t const length = at < header ? std::stoul(pending_.substr(at + 16)) : 0;
        // Reads exactly the missing body bytes, then cuts this response off the front and keeps
        // the rest.
        if (pending_.size() < header + length) {
            std::string rest(header + length - pending_.size(), '\0');
            boost::asio::read(socket_, boost::asio::buffer(rest));
            pending_ += rest;
        }
        auto response = pending_.substr(0, header + length);
        pending_.erase(0, header + length);
        return response;
    }
    // True when the server has closed the connection.
    bool Closed()
    {
        char byte;
        boost::system::error_code error;
        // Blocks until a byte, the end of the stream or a reset arrives; a byte read here counts
        // as still open and is lost.
        socket_.read_some(boost::asio::buffer(&byte, 1), error);
        return error == boost::asio::error::eof || error == boost::asio::error::connection_reset;
    }

private:
    boost::asio::io_context context_;
    tcp::socket socket_;
    std::string pending_;
};

class HttpSimpleServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The accept predicate always allows, and the last argument is the 1 s read time-out that
        // the stalling cases below wait out.
        server_ = std::make_shared<SimpleServer>(thread_.Context(), [] { return true; }, std::chrono::seconds(1));
        server_->AddHandler("status", [](server::Request request, std::shared_ptr<Connection> connection) {
            auto const body = std::string(beast_http::to_string(request.method())) + " "
                + boost::beast::buffers_to_string(request.body().data());
            connection->WriteResponse(Text(request, body));
        });
        // Registering a key a second time must keep the first handler; this one fails the test if
        // it is ever called.
        server_->AddHandler("status", [](server::Request, std::shared_ptr<Connection>) { FAIL() << "second handler"; });
        // Targets are matched without their leading slash, so this key is never reached by
        // "/slash".
        server_->AddHandler("/slash", [](server::Request request, std::shared_ptr<Connection> connection) {
            connection->WriteResponse(Text(request, "slash"));
        });
        server_->AddHandler("throws", [](server::Request, std::shared_ptr<Connection>) {
            throw std::runtime_error("handler failed");
        });
        server_->AddHandler("raw", [](server::Request, std::shared_ptr<Connection> connection) {
            connection->WriteRawResponse("HTTP/1.1 204 No Content\r\n\r\n");
        });
        // Listen runs on the context's thread; port 0 lets the system choose, and GetPort reports
        // the choice.
        port_ = thread_.Call([this] {
            server_->Listen(0);
            return server_->GetPort();
        });
    }
    // Stop runs on the context's thread; thread_ is declared first, so it is destroyed last and
    // joins its thread only after the server pointer is gone.
    void TearDown() override { thread_.Call([this] { server_->Stop(); }); }

    ContextThread thread_;
    std::shared_ptr<SimpleServer> server_;
    unsigned short port_ = 0;
};

TEST_F(HttpSimpleServer, RoutesByExactTarget)
{
    // Error answers carry the library's Server header while answers built by Text do not, so the
    // expected texts differ in that line.
    std::string const server = "Server: " BOOST_BEAST_VERSION_STRING "\r\n";
    struct Case {
        char const* name;
        std::string request;
        std::string response;
    };
    // Unmatched targets get a 400 with an HTML body naming the target without its slash.
    auto const unmatched = [&](std::string const& body) {
        return "HTTP/1.1 400 Bad Request\r\n" + server + "Content-Type: text/html\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    // The target echoed in an error is HTML-escaped, so <, >, &, " and ' each become an entity; a
    // thrown exception becomes a 500 from the server itself; and a raw answer is passed through
    // byte for byte.
    Case const cases[] = {
        {"registered path", "GET /status HTTP/1.1\r\nHost: x\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n\r\nGET "},
        {"any method, with its body", "POST /status HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc",
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 8\r\n\r\nPOST abc"},
        {"missing resource", "GET /missing HTTP/1.1\r\nHost: x\r\n\r\n",
         unmatched("The resource 'missing' was not found.")},
        {"query is part of the key", "GET /status?x=1 HTTP/1.1\r\nHost: x\r\n\r\n",
         unmatched("The resource 'status?x=1' was not found.")},
        {"key registered with its slash", "GET /slash HTTP/1.1\r\nHost: x\r\n\r\n",
         unmatched("The resource 'slash' was not found.")},
        {"echoed target is escaped", "GET /<b>&\"' HTTP/1.1\r\nHost: x\r\n\r\n",
         unmatched("The resource '&lt;b&gt;&amp;&quot;&#39;' was not found.")},
        {"throwing handler", "GET /throws HTTP/1.1\r\nHost: x\r\n\r\n",
         "HTTP/1.1 500 Internal Server Error\r\n" + server
             + "Content-Type: text/plain\r\nContent-Length: 21\r\n\r\nInternal Server Error"},
        {"raw answer", "GET /raw HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 204 No Content\r\n\r\n"},
    };
    // All on one connection: every answer keeps it open for the next request.
    RawClient client(port_);
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        client.Send(row.request);
        EXPECT_EQ(client.Receive(), row.response);
    }
}

TEST_F(HttpSimpleServer, TargetWithoutLeadingSlashMatchesNoRoute)
{
    // The empty key is what "/" becomes once its slash is dropped.
    server_->AddHandler("", [](server::Request request, std::shared_ptr<Connection> connection) {
        connection->WriteResponse(Text(request, "root"));
    });
    std::string const server = "Server: " BOOST_BEAST_VERSION_STRING "\r\n";
    auto const unmatched = [&](std::string const& body) {
        return "HTTP/1.1 400 Bad Request\r\n" + server + "Content-Type: text/html\r\nContent-Length: "
            + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    struct Case {
        char const* name;
        std::string request;
        std::string response;
    };
    // Only the first character of an origin-form target is dropped, and only
    // because it is the slash; any other target names no resource here.
    Case const cases[] = {
        {"letter in place of the slash", "GET Xstatus HTTP/1.1\r\nHost: x\r\n\r\n",
         unmatched("The resource 'Xstatus' was not found.")},
        {"asterisk before a path", "GET *status HTTP/1.1\r\nHost: x\r\n\r\n",
         unmatched("The resource '*status' was not found.")},
        {"asterisk form", "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n", unmatched("The resource '*' was not found.")},
        {"absolute form", "GET http://x/status HTTP/1.1\r\nHost: x\r\n\r\n",
         unmatched("The resource 'http://x/status' was not found.")},
        {"the slash alone still reaches the root", "GET / HTTP/1.1\r\nHost: x\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n\r\nroot"},
    };
    RawClient client(port_);
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        client.Send(row.request);
        EXPECT_EQ(client.Receive(), row.response);
    }
}

TEST_F(HttpSimpleServer, ClosesWhenTheRequestAsksOrStalls)
{
    struct Case {
        char const* name;
        std::string request;
        bool answered;
    };
    // Answered rows must close right after their answer. Unanswered rows must be closed with no
    // answer: an idle peer and an unfinished header after the 1 s time-out, and a header over 8192
    // bytes or a malformed one by the server's refusal.
    Case const cases[] = {
        {"HTTP/1.0 without keep-alive", "GET /status HTTP/1.0\r\n\r\n", true},
        {"Connection: close", "GET /status HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", true},
        {"Connection: Close", "GET /status HTTP/1.1\r\nHost: x\r\nConnection: Close\r\n\r\n", true},
        {"idle peer", "", false},
        {"header never finished", "GET /status HTTP/1.1\r\nHost: x\r\n", false},
        {"header over 8 KiB", "GET /status HTTP/1.1\r\nX: " + std::string(9000, 'x') + "\r\n\r\n", false},
        {"malformed request", "NOT HTTP\r\n\r\n", false},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        RawClient client(port_);
        client.Send(row.request);
        if (row.answered) {
            // The status line keeps the request's version, so an HTTP/1.0 request gets "HTTP/1.0
            // 200 OK".
            EXPECT_EQ(client.Receive().substr(0, 15),
                      row.request.find("1.0") != std::string::npos ? "HTTP/1.0 200 OK" : "HTTP/1.1 200 OK");
        }
        EXPECT_TRUE(client.Closed());
    }
    // HTTP/1.0 that asks for keep-alive keeps the connection.
    RawClient client(port_);
    client.Send("GET /status HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    // HTTP/1.0 closes by default, so the answer must say keep-alive explicitly for the client to
    // reuse the connection.
    EXPECT_NE(client.Receive().find("Connection: keep-alive"), std::string::npos);
    client.Send("GET /status HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    EXPECT_EQ(client.Receive().substr(0, 15), "HTTP/1.0 200 OK");
}

TEST_F(HttpSimpleServer, RequestThatArrivesAsTheTimeOutFiresKeepsItsConnection)
{
    RawClient client(port_);
    std::string const request = "GET /status HTTP/1.1\r\nHost: x\r\n\r\n";
    client.Send(request);
    EXPECT_EQ(client.Receive().substr(0, 15), "HTTP/1.1 200 OK");
    // The context's thread is held past the read time-out while the next
    // request arrives, so the read and the expired timer complete together.
    thread_.Call([&] {
        client.Send(request);
        // 1500 ms outlasts the fixture's 1 s time-out; the two answers after it show the
        // connection survived whichever completion the server handled first.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    });
    EXPECT_EQ(client.Receive().substr(0, 15), "HTTP/1.1 200 OK");
    client.Send(request);
    EXPECT_EQ(client.Receive().substr(0, 15), "HTTP/1.1 200 OK");
}

TEST_F(HttpSimpleServer, AcceptsAgainOnceDescriptorsAreFree)
{
    if (!qor::protocol::testing::DescriptorLimitUsable)
        GTEST_SKIP() << "the sanitizer runtime needs free descriptors of its own";
    std::string const request = "GET /status HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    std::string const answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n"
                               "Content-Length: 4\r\n\r\nGET ";
    LoopbackPeer holder, waiting;
    std::string received;
    {
        // The limit is lowered only for this block, and its destructor restores the limit even
        // when an ASSERT returns early.
        DescriptorLimit const limit;
        // The holder's connection takes the last descriptor; accepting the
        // next one fails with EMFILE.
        ASSERT_TRUE(holder.Connect(port_));
        ASSERT_TRUE(waiting.Connect(port_));
        waiting.Send(request, false);
        // 300 ms with no answer shows the waiting connection sits unaccepted instead of being
        // refused or dropped.
        EXPECT_EQ(waiting.Receive(std::chrono::milliseconds(300)), "") << "no descriptor for it yet";
        // The holder leaves; its descriptor is freed and the waiting peer is
        // served.
        holder.Close();
        received = waiting.Receive(std::chrono::seconds(3));
    }
    // The answer is checked after the block so that the limit is already restored.
    EXPECT_EQ(received, answer);
    // A fresh connection after the limit is lifted shows the acceptor kept accepting after the
    // EMFILE.
    LoopbackPeer next;
    ASSERT_TRUE(next.Connect(port_));
    next.Send(request, false);
    EXPECT_EQ(next.Receive(std::chrono::seconds(3)), answer);
}

TEST_F(HttpSimpleServer, ServesCurlAndNode)
{
    auto const base = "http://127.0.0.1:" + std::to_string(port_);
    // curl sends the body "payload" to both URLs, so the status handler echoes "POST payload"; -i
    // puts the headers in the output.
    auto const curl = testing_support::RunProcess(
        "/usr/bin/curl", {"-s", "-i", "--data-binary", "payload", base + "/status", base + "/missing"}, {});
    ASSERT_EQ(curl.exit_code, 0) << curl.err;
    EXPECT_NE(curl.out.find("HTTP/1.1 200 OK"), std::string::npos) << curl.out;
    EXPECT_NE(curl.out.find("POST payload"), std::string::npos) << curl.out;
    EXPECT_NE(curl.out.find("The resource 'missing' was not found."), std::string::npos) << curl.out;

    // Node's client reuses one kept-alive connection for its three requests.
    auto const node = testing_support::RunProcess(
        "/usr/bin/node",
        {"-e", R"(
const http = require('http');
const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
const get = (path) => new Promise((resolve, reject) => {
  http.get({ host: '127.0.0.1', port: process.argv[1], path, agent }, (res) => {
    let body = '';
    const port = res.socket.localPort;
    res.on('data', (chunk) => body += chunk);
    res.on('end', () => resolve(res.statusCode + ' ' + body + ' ' + port));
  }).on('error', reject);
});
(async () => {
  const results = [await get('/status'), await get('/status'), await get('/nothing')];
  const ports = new Set(results.map((r) => r.split(' ').pop()));
  console.log(results.map((r) => r.split(' ').slice(0, -1).join(' ')).join('|') + '|ports=' + ports.size);
  agent.destroy();
})();
)",
         std::to_string(port_)},
        {});
    ASSERT_EQ(node.exit_code, 0) << node.err;
    // ports=1 counts the distinct local ports the three answers came in on; a server that closed
    // after an answer would force a second port.
    EXPECT_EQ(node.out, "200 GET |200 GET |400 The resource 'nothing' was not found.|ports=1\n");
}

// A server with a short time-out on a context that `threads` threads run;
// "status" answers "ok", "large" answers 24 MiB.
class ThreadedServer {
public:
    // context_ is declared before server_, so its threads run before the server is made and are
    // joined after the server pointer is released.
    ThreadedServer(unsigned threads, std::chrono::milliseconds timeout)
        : context_(threads), server_(std::make_shared<SimpleServer>(context_.Context(), [] { return true; }, timeout))
    {
        server_->AddHandler("status", [](server::Request request, std::shared_ptr<Connection> connection) {
            connection->WriteResponse(Text(request, "ok"));
        });
        server_->AddHandler("large", [](server::Request request, std::shared_ptr<Connection> connection) {
            connection->WriteResponse(Text(request, std::string(LargeAnswer, 'a')));
        });
        port_ = context_.Call([this] {
            server_->Listen(0);
            return server_->GetPort();
        });
    }
    // Stop runs on a context thread before the threads are joined.
    ~ThreadedServer()
    {
        context_.Call([this] { server_->Stop(); });
    }
    unsigned short Port() const { return port_; }

    // 24 << 20 is 25,165,824 bytes; the tests below use it to outgrow the system's socket buffers.
    static constexpr std::size_t LargeAnswer = 24 << 20;

private:
    ContextThread context_;
    std::shared_ptr<SimpleServer> server_;
    unsigned short port_ = 0;
};

TEST(HttpSimpleServerThreads, ShortLivedPeersOnFourThreads)
{
    // Silent and slow peers time out together while others reset, leave
    // without reading or are answered: a connection closed twice aborts the
    // process, and ThreadSanitizer sees any two steps of one connection that
    // run at the same time.
    ThreadedServer const server(4, std::chrono::milliseconds(100));
    std::string const request = "GET /status HTTP/1.1\r\nHost: x\r\n\r\n";
    // Each round makes 100 peers, and i % 4 picks each peer's part. Part 0 stays silent, part 1
    // sends half a header and resets, part 2 sends two requests and closes without reading, and
    // part 3 sends a closing request and waits for its answer.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::vector<LoopbackPeer> peers(100);
        for (auto& peer : peers)
            ASSERT_TRUE(peer.Connect(server.Port()));
        for (std::size_t i = 0; i < peers.size(); ++i) {
            auto& peer = peers[i];
            if (i % 4 == 0) {
                // Multiples of 8 send nothing at all; the other multiples of 4 send only part of a
                // request line.
                peer.Send(i % 8 == 0 ? "" : "GET /sta", false);
            } else if (i % 4 == 1) {
                peer.Send("GET /status HTTP/1.1\r\n", false);
                peer.Reset();
            } else if (i % 4 == 2) {
                peer.Send(request + request, false);
                peer.Close();
            } else {
                peer.Send("GET /status HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", false);
            }
        }
        // The silent peers must be closed by the 100 ms time-out; 10 s leaves room for a loaded
        // machine.
        for (std::size_t i = 0; i < peers.size(); i += 4)
            EXPECT_TRUE(peers[i].Closed(std::chrono::seconds(10))) << "silent peer " << i;
        for (std::size_t i = 3; i < peers.size(); i += 4)
            EXPECT_EQ(peers[i].Receive(std::chrono::seconds(10)).substr(0, 15), "HTTP/1.1 200 OK") << "peer " << i;
    }
    // A last peer after all rounds shows the server still answers, body included: the answer must
    // end with "ok".
    LoopbackPeer last;
    ASSERT_TRUE(last.Connect(server.Port()));
    last.Send(request, false);
    auto const answer = last.Receive(std::chrono::seconds(3));
    EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_EQ(answer.substr(answer.size() - 2), "ok");
}

TEST(HttpSimpleServerThreads, PeerThatStopsReadingIsClosed)
{
    ThreadedServer const server(2, std::chrono::milliseconds(300));
    LoopbackPeer peer;
    // A 4096-byte receive buffer lets the 24 MiB answer fill the connection quickly, so the
    // server's writes stall.
    peer.SetReceiveBuffer(4096);
    ASSERT_TRUE(peer.Connect(server.Port()));
    peer.Send("GET /large HTTP/1.1\r\nHost: x\r\n\r\n", false);
    // Once the answer flows, a byte more stays unread on the server's side:
    // its close shows here as a reset, with the answer still unread.
    ASSERT_TRUE(peer.Readable(std::chrono::seconds(10)));
    peer.Send("G", false);
    // The server must give up on the stalled write after its 300 ms time-out; 10 s only bounds the
    // wait.
    EXPECT_TRUE(peer.WasReset(std::chrono::seconds(10)));
}

TEST(HttpSimpleServerThreads, SlowReaderGetsTheWholeAnswer)
{
    // 64 KiB every 10 ms: the answer takes longer than the time-out to write
    // (past what the system buffers), but the system takes more of it well
    // within the time-out each time, also on a machine loaded enough to
    // stall a thread for a second.
    ThreadedServer const server(2, std::chrono::seconds(2));
    LoopbackPeer peer;
    peer.SetReceiveBuffer(64 << 10);
    ASSERT_TRUE(peer.Connect(server.Port()));
    peer.Send("GET /large HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", false);
    auto const answer = peer.Receive(std::chrono::seconds(60), 64 << 10, std::chrono::milliseconds(10));
    auto const body = answer.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    // The body after the blank line must be the full 24 MiB, so nothing was lost while the write
    // outlasted the time-out.
    EXPECT_EQ(answer.size() - body - 4, ThreadedServer::LargeAnswer);
    // Connection: close was asked, so the server closes once the whole answer is written.
    EXPECT_TRUE(peer.Closed(std::chrono::seconds(3)));
}

TEST(HttpSimpleServerLifecycle, AcceptPredicateAndRestart)
{
    ContextThread thread;
    int asked = 0;
    // The predicate allows only the first call; asked counts the calls and is written only while
    // the context's thread is idle in Call.
    auto const server = std::make_shared<SimpleServer>(thread.Context(), [&] { return asked++ == 0; });
    server->AddHandler("", [](server::Request request, std::shared_ptr<Connection> connection) {
        connection->WriteResponse(Text(request, "root"));
    });
    auto const port = thread.Call([&] {
        server->Listen(0);
        // A second Listen while listening must throw a system_error whose message starts with
        // "open:"; rfind at position 0 tests that prefix.
        EXPECT_EQ(testing_support::MessageOf<boost::system::system_error>([&] { server->Listen(0); }).rfind("open:", 0), 0u);
        return server->GetPort();
    });
    RawClient first(port);
    first.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(first.Receive().find("root"), std::string::npos);
    thread.Call([&] {
        server->Stop();
        // After Stop there is no acceptor, so GetPort throws.
        EXPECT_THROW(server->GetPort(), boost::system::system_error);
    });
    EXPECT_TRUE(first.Closed()) << "Stop closes the listed connections";
    // Reset so that the first accept after the restart is allowed too.
    asked = 0;
    auto const again = thread.Call([&] {
        server->Listen(0);
        return server->GetPort();
    });
    RawClient second(again);
    second.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(second.Receive().find("root"), std::string::npos);
    thread.Call([&] { server->Stop(); });
}

TEST(HttpSimpleServerLifecycle, AcceptPredicateRunsOnSeveralThreadsAtOnce)
{
    // The accept's call waits inside the predicate on the context's thread
    // until a Listen on this thread calls it too.
    ContextThread thread;
    OverlappingPredicate predicate;
    auto const server = std::make_shared<SimpleServer>(thread.Context(), [&] { return predicate(); });
    auto const port = thread.Call([&] {
        server->Listen(0);
        return server->GetPort();
    });
    LoopbackPeer peer;
    ASSERT_TRUE(peer.Connect(port));
    ASSERT_TRUE(predicate.SecondCame(std::chrono::seconds(10)));
    // Stop and Listen run on the test's own thread while the accept's call to the predicate is
    // still waiting on the context's thread.
    server->Stop();
    server->Listen(0);
    // 2 shows that the two calls to the predicate overlapped, one on each thread.
    EXPECT_EQ(predicate.MostAtOnce(), 2);
    thread.Call([&] { server->Stop(); });
}

TEST(HttpSimpleServerThreads, StopAndListenFromAnyThreadUnderLoad)
{
    // In the threadsafe style the death-test child re-runs the test binary, so it starts without
    // the parent's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Everything runs in a child process that must exit with code 0; a deadlock ends it through
    // SIGALRM, which fails the expectation.
    EXPECT_EXIT(
        {
            ::alarm(30); // a deadlocked server fails here instead of hanging
            RestartUnderLoad churn("GET /status HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "ok",
                                   "GET /restart HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
            ContextThread context(4);
            auto const server = std::make_shared<SimpleServer>(
                context.Context(), [&] { return churn.accepting.load(); }, std::chrono::seconds(1));
            auto const restart = [&] {
                // restart runs inside the "restart" handler on one of the context's four threads
                // and is also handed to churn.Run, so Stop and Listen are called from different
                // threads at once.
                server->Stop();
                server->Listen(0);
                churn.port = server->GetPort();
            };
            server->AddHandler("status", [](server::Request request, std::shared_ptr<Connection> connection) {
                connection->WriteResponse(Text(request, "ok"));
            });
            server->AddHandler("restart", [&](server::Request request, std::shared_ptr<Connection> connection) {
                // The server is restarted from inside one of its own connections, before that
                // connection writes its answer.
                restart();
                connection->WriteResponse(Text(request, "ok"));
            });
            server->Listen(0);
            churn.port = server->GetPort();
            // _Exit: the context's threads still run.
            std::_Exit(churn.Run(context, restart, [&] { server->Stop(); }));
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace qor::protocol::network::http
