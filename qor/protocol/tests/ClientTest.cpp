#include "qor/protocol/network/http/Client.h"

#include "DescriptorLimit.h"
#include "HttpPeers.h"
#include "ProcessPeer.h"
#include "TlsFixture.h"
#include "UdpPeer.h"
#include "testing/MessageOf.h"

#include <qor/logging/Filter.h>
#include <qor/logging/Outputter.h>

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>


#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace qor::protocol::network::http {
namespace {

using boost::asio::ip::tcp;
using qor::protocol::testing::RunFor;
using request::Method;

struct Outcome {
    std::string error;
    std::shared_ptr<Response> response;
};

Request Get(std::string path, Method method = Method::Get)
{
    Request request(method, std::move(path), "");
    request.SetField("Host", "127.0.0.1");
    return request;
}

// Sends `request` on `client` and runs the context until the outcome is in.
std::vector<Outcome> Exchange(boost::asio::io_context& context, Client& client, Request const& request)
{
    std::vector<Outcome> outcomes;
    client.Send(request, [&](std::string const& error, std::shared_ptr<Response> response) {
        outcomes.push_back({error, std::move(response)});
    });
    RunFor(context, std::chrono::seconds(10));
    return outcomes;
}

// nginx serves files of many sizes, a gzip location that answers chunked,
// and the same over TLS on a second port.
class ClientWithNginx : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        certificates_ = std::filesystem::temp_directory_path() / ("client-tls-" + std::to_string(::getpid()));
        std::filesystem::create_directories(certificates_);
        auto const pem = tls_test::MakeCertificate({{"CN", "localhost"}}, "20240101000000Z", "20991231000000Z");
        std::ofstream(certificates_ / "cert.pem") << pem.certificate;
        std::ofstream(certificates_ / "key.pem") << pem.key;
        tlsPort_ = qor::protocol::testing::FreeTcpPort();
        nginx_ = http_test::Peer::Nginx("    listen 127.0.0.1:" + std::to_string(tlsPort_) + " ssl;\n"
                                        "    ssl_certificate " + (certificates_ / "cert.pem").string() + ";\n"
                                        "    ssl_certificate_key " + (certificates_ / "key.pem").string() + ";\n"
                                        "    default_type text/plain;\n"
                                        "    location /chunked/ { gzip on; gzip_types text/plain; gzip_min_length 1; }\n");
        for (auto const size : Sizes)
            std::ofstream(nginx_->Dir() / "www" / std::to_string(size)) << Body(size);
        std::filesystem::create_directory(nginx_->Dir() / "www" / "chunked");
        std::ofstream(nginx_->Dir() / "www" / "chunked" / "text") << Body(5000);
    }
    static void TearDownTestSuite()
    {
        nginx_.reset();
        std::filesystem::remove_all(certificates_);
    }

    static std::string Body(std::size_t size)
    {
        std::string body(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            body[i] = static_cast<char>('a' + i % 26);
        return body;
    }

    static constexpr std::size_t Sizes[] = {0, 1, 1000, 65543, 3 << 20};
    static inline std::unique_ptr<http_test::Peer> nginx_;
    static inline std::filesystem::path certificates_;
    static inline unsigned short tlsPort_ = 0;
};

TEST_F(ClientWithNginx, ReadsBodiesOfManySizes)
{
    boost::asio::io_context context;
    Client client("127.0.0.1", nginx_->Port(), context);
    for (auto const size : Sizes) {
        SCOPED_TRACE(size);
        auto const outcomes = Exchange(context, client, Get("/" + std::to_string(size)));
        ASSERT_EQ(outcomes.size(), 1u);
        ASSERT_EQ(outcomes[0].error, "");
        EXPECT_EQ(outcomes[0].response->GetStatusCode(), 200);
        EXPECT_TRUE(outcomes[0].response->GetBody() == Body(size));
    }
}

TEST_F(ClientWithNginx, StatusesAndHeadAreResponses)
{
    boost::asio::io_context context;
    Client client("localhost", nginx_->Port(), context);
    auto const missing = Exchange(context, client, Get("/absent"));
    ASSERT_EQ(missing.size(), 1u);
    ASSERT_EQ(missing[0].error, "");
    EXPECT_EQ(missing[0].response->GetStatusCode(), 404);
    EXPECT_FALSE(missing[0].response->GetBody().empty());

    auto const head = Exchange(context, client, Get("/1000", Method::Head));
    ASSERT_EQ(head.size(), 1u);
    ASSERT_EQ(head[0].error, "");
    EXPECT_EQ(head[0].response->GetHeader().GetField("Content-Length").value_or(""), "1000");
    EXPECT_EQ(head[0].response->GetBody(), "");
}

TEST_F(ClientWithNginx, ChunkedBodyIsAnError)
{
    boost::asio::io_context context;
    Client client("127.0.0.1", nginx_->Port(), context);
    auto request = Get("/chunked/text");
    request.SetField("Accept-Encoding", "gzip");
    auto const outcomes = Exchange(context, client, request);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].error, "Error reading response: Transfer-Encoding chunked is not supported");
    EXPECT_EQ(outcomes[0].response, nullptr);
}

TEST_F(ClientWithNginx, VerifiesTheServerOverTls)
{
    ::setenv("SSL_CERT_FILE", (certificates_ / "cert.pem").c_str(), 1);
    for (auto const& row : tls_test::VerifyCases()) {
        SCOPED_TRACE(row.name);
        boost::asio::io_context context;
        Client client(row.host, tlsPort_, context, Client::DefaultTimeout, row.flags);
        auto const outcomes = Exchange(context, client, Get("/1000"));
        ASSERT_EQ(outcomes.size(), 1u);
        if (row.verifies) {
            ASSERT_EQ(outcomes[0].error, "");
            EXPECT_EQ(outcomes[0].response->GetBody(), Body(1000));
        } else {
            EXPECT_NE(outcomes[0].error.find("certificate verify failed"), std::string::npos) << outcomes[0].error;
        }
    }
    ::unsetenv("SSL_CERT_FILE");
}

TEST_F(ClientWithNginx, OverlappingExchangesKeepTheirOwnCallbacks)
{
    boost::asio::io_context context;
    std::vector<std::string> seen;
    {
        Client client("127.0.0.1", nginx_->Port(), context);
        client.Send(Get("/1"), [&](auto const&, auto response) { seen.push_back("first " + std::string(response->GetBody())); });
        client.Send(Get("/1000"), [&](auto const&, auto response) {
            seen.push_back("second " + std::to_string(response->GetBody().size()));
        });
    } // exchanges in flight outlive the client
    RunFor(context);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"first a", "second 1000"}));
}

// A server of one canned reply per connection, written after the request's
// empty line, then the connection closes.
class CannedServer {
public:
    explicit CannedServer(std::string reply)
        : acceptor_(context_, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0))
        , thread_([this, reply = std::move(reply)] {
            tcp::socket socket(context_);
            acceptor_.accept(socket);
            std::string request;
            boost::system::error_code ignored;
            boost::asio::read_until(socket, boost::asio::dynamic_buffer(request), "\r\n\r\n", ignored);
            boost::asio::write(socket, boost::asio::buffer(reply), ignored);
        })
    {
    }
    ~CannedServer() { thread_.join(); }
    unsigned short Port() const { return acceptor_.local_endpoint().port(); }

private:
    boost::asio::io_context context_;
    tcp::acceptor acceptor_;
    std::thread thread_;
};

TEST(ClientResponses, BodiesThatContentLengthDoesNotDelimitAreErrors)
{
    struct Case {
        char const* name;
        std::string reply;
        std::string error; // empty: the body below
        std::string body;
    };
    Case const cases[] = {
        {"body with the header", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "", "hello"},
        {"empty body", "HTTP/1.1 204 No Content\r\n\r\n", "", ""},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",
         "Error reading response: the body ended after 3 of 10 bytes", ""},
        {"ended by the close", "HTTP/1.1 200 OK\r\n\r\nuntil the end",
         "Error reading response: The body is not delimited by Content-Length", ""},
        {"repeated length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 5\r\n\r\nhello", "", "hello"},
        {"differing lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 10\r\n\r\nhelloworld",
         "Error reading response: Conflicting Content-Length values: 5 and 10", ""},
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n",
         "Error reading response: Invalid Content-Length: -1", ""},
        {"beyond 64 bits", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
         "Error reading response: Invalid Content-Length: 99999999999999999999", ""},
        {"above the limit", "HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\n",
         "Error reading response: Content-Length 4294967296 is above the limit", ""},
        {"not a response", "garbage\r\n\r\n", "Error reading response: Status code could not be converted", ""},
        {"closed before a byte", "", "End of file", ""},
        {"401 with a line break in the challenge",
         "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n\nInjected: yes\"\r\n"
         "Content-Length: 0\r\n\r\n",
         "Error reading response: Line break in the challenge's nonce", ""},
        {"401 with a line break in the cookie",
         "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n"
         "Set-Cookie: session=a\nInjected: yes; Path=/\r\nContent-Length: 0\r\n\r\n",
         "Error reading response: Line break in the session cookie", ""},
        {"401 without a challenge", "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n",
         "Error reading response: Unable to determine authentication type", ""},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        CannedServer server(row.reply);
        boost::asio::io_context context;
        Client client("127.0.0.1", server.Port(), context);
        client.SetAuthentication("keeper", "s3cret"); // used by a 401 only
        auto const outcomes = Exchange(context, client, Get("/"));
        ASSERT_EQ(outcomes.size(), 1u);
        if (row.error.empty()) {
            ASSERT_EQ(outcomes[0].error, "");
            EXPECT_EQ(outcomes[0].response->GetBody(), row.body);
        } else {
            EXPECT_EQ(outcomes[0].error.substr(0, row.error.size()), row.error);
            EXPECT_EQ(outcomes[0].response, nullptr);
        }
    }
}

TEST(ClientResponses, SilentServerTimesOutOnce)
{
    boost::asio::io_context context;
    // Connections wait in the backlog: connected, never answered.
    tcp::acceptor silent(context, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    Client client("127.0.0.1", silent.local_endpoint().port(), context, std::chrono::seconds(1));
    auto const outcomes = Exchange(context, client, Get("/"));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].error, "A timeout has occurred");
}

TEST(ClientResponses, TimeLimitsBeyondTheClocksRangeNeverFire)
{
    for (auto const limit : {std::chrono::seconds::max(), std::chrono::seconds(std::int64_t{1} << 40)}) {
        SCOPED_TRACE(limit.count());
        CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
        boost::asio::io_context context;
        Client client("127.0.0.1", server.Port(), context, limit);
        auto const outcomes = Exchange(context, client, Get("/"));
        {
            // A client that gave up before it connected leaves the server
            // waiting: a connection that ends at once releases it.
            tcp::socket nudge(context);
            boost::system::error_code ignored;
            nudge.connect({boost::asio::ip::address_v4::loopback(), server.Port()}, ignored);
        }
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].error, "");
        ASSERT_NE(outcomes[0].response, nullptr);
        EXPECT_EQ(outcomes[0].response->GetBody(), "hello");
    }
}

// Resident memory of this process, in bytes.
std::size_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Established loopback connections to port `remote`: each one's local port
// and the bytes that reached it and that its owner has not read yet (its
// receive queue).
struct LoopbackConnection {
    unsigned short local = 0;
    std::size_t unread = 0;
};
std::vector<LoopbackConnection> ConnectionsTo(unsigned short remote)
{
    std::vector<LoopbackConnection> found;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, from, to, state, queues;
        fields >> slot >> from >> to >> state >> queues;
        auto const port = [](std::string const& address) {
            return static_cast<unsigned short>(std::stoul(address.substr(9), nullptr, 16));
        };
        if (state == "01" && port(to) == remote)
            found.push_back({port(from), std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16)});
    }
    return found;
}

// What the connection from `local` to `remote` has not read yet; npos
// without such a connection.
std::size_t UnreadBytes(unsigned short local, unsigned short remote)
{
    for (auto const& connection : ConnectionsTo(remote))
        if (connection.local == local)
            return connection.unread;
    return std::string::npos;
}

// Samples this process's resident memory on the context's thread, every
// 5 ms until `taken` holds (the client has taken the response bytes from its
// sockets) and then twice more: the second tick after runs after the
// handlers that those bytes set off on the same thread (the header's, then
// the body read it posts), so the sample sees what reading the body has
// reserved. Sets `sampled` when done.
class SampleOnceTaken {
public:
    SampleOnceTaken(boost::asio::io_context& context, std::function<bool()> taken, std::atomic<bool>& sampled)
        : ticker_(context), taken_(std::move(taken)), sampled_(sampled)
    {
        Tick();
    }
    std::size_t Resident() const { return resident_; }

private:
    void Tick()
    {
        ticker_.expires_after(std::chrono::milliseconds(5));
        ticker_.async_wait([this](boost::system::error_code const& error) {
            if (error)
                return;
            if (ticksSinceTaken_ > 0 || taken_())
                ++ticksSinceTaken_;
            if (ticksSinceTaken_ < 3)
                return Tick();
            resident_ = ResidentBytes();
            sampled_ = true;
        });
    }

    boost::asio::steady_timer ticker_;
    std::function<bool()> taken_;
    std::atomic<bool>& sampled_;
    int ticksSinceTaken_ = 0;
    std::size_t resident_ = 0;
};

TEST(ClientResponses, AnnouncedBodyCostsNoMemoryBeforeItArrives)
{
    // Announces 256 MiB and sends three bytes; closes once the client's
    // memory has been sampled.
    boost::asio::io_context serverContext;
    tcp::acceptor acceptor(serverContext, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    auto const serverPort = acceptor.local_endpoint().port();
    std::atomic<unsigned short> clientPort{0};
    std::atomic<bool> sampled{false};
    std::thread server([&] {
        tcp::socket socket(serverContext);
        acceptor.accept(socket);
        std::string bytes;
        boost::system::error_code error;
        boost::asio::read_until(socket, boost::asio::dynamic_buffer(bytes), "\r\n\r\n", error);
        boost::asio::write(socket,
                           boost::asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 268435456\r\n\r\nabc")),
                           error);
        clientPort = socket.remote_endpoint(error).port();
        for (int i = 0; i < 20000 && !sampled; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    boost::asio::io_context context;
    Client client("127.0.0.1", serverPort, context);
    auto const before = ResidentBytes();
    SampleOnceTaken const sample(
        context, [&] { return clientPort != 0 && UnreadBytes(clientPort, serverPort) == 0; }, sampled);
    auto const outcomes = Exchange(context, client, Get("/"));
    sampled = true;
    server.join();
    auto const during = sample.Resident();
    ASSERT_GT(during, 0u) << "not sampled";
    EXPECT_LT(during, before + (32u << 20)) << "resident " << before << " bytes before, " << during << " while reading";
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].error, "Error reading response: the body ended after 3 of 268435456 bytes");
}

TEST(ClientResponses, ExchangesWaitingOnSmallBodiesCostMemoryOfTheirSize)
{
    // Each exchange gets a header announcing 10 bytes and 5 of them; the
    // server closes once the client's memory has been sampled. Both ends of
    // 400 exchanges stay under the common limit of 1,024 descriptors.
    constexpr std::size_t Exchanges = 400;
    boost::asio::io_context serverContext;
    tcp::acceptor acceptor(serverContext, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    auto const serverPort = acceptor.local_endpoint().port();
    std::atomic<bool> answered{false};
    std::atomic<bool> sampled{false};
    std::thread server([&] {
        std::vector<tcp::socket> sockets;
        sockets.reserve(Exchanges);
        boost::system::error_code error;
        while (!error && sockets.size() < Exchanges) {
            auto& socket = sockets.emplace_back(serverContext);
            acceptor.accept(socket, error);
            std::string bytes;
            boost::asio::read_until(socket, boost::asio::dynamic_buffer(bytes), "\r\n\r\n", error);
            boost::asio::write(
                socket, boost::asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n12345")), error);
        }
        answered = true;
        for (int i = 0; i < 20000 && !sampled; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    boost::asio::io_context context;
    Client client("127.0.0.1", serverPort, context);
    auto const before = ResidentBytes();
    SampleOnceTaken const sample(
        context,
        [&] {
            if (!answered)
                return false;
            auto const connections = ConnectionsTo(serverPort);
            return connections.size() == Exchanges
                && std::ranges::all_of(connections, [](auto const& c) { return c.unread == 0; });
        },
        sampled);
    std::vector<std::string> errors;
    for (std::size_t i = 0; i < Exchanges; ++i)
        client.Send(Get("/"), [&](std::string const& error, std::shared_ptr<Response>) { errors.push_back(error); });
    RunFor(context, std::chrono::seconds(20));
    sampled = true;
    server.join();
    auto const during = sample.Resident();
    ASSERT_GT(during, 0u) << "not sampled";
    // A waiting exchange costs some KiB (about 20 under AddressSanitizer,
    // 40 under ThreadSanitizer, whose shadow multiplies each touched byte);
    // a body of 10 bytes must not add a read step of 64 KiB to that.
#if defined(__SANITIZE_THREAD__)
    constexpr std::size_t PerExchange = 64u << 10;
#else
    constexpr std::size_t PerExchange = 32u << 10;
#endif
    EXPECT_LT(during, before + Exchanges * PerExchange)
        << "resident " << before << " bytes before, " << during << " while waiting";
    ASSERT_EQ(errors.size(), Exchanges);
    EXPECT_EQ(std::ranges::count(errors, "Error reading response: the body ended after 5 of 10 bytes"),
              static_cast<long>(Exchanges));
}

TEST(ClientResponses, UnwritableRequestThrowsAtSend)
{
    boost::asio::io_context context;
    Client client("127.0.0.1", 9, context);
    EXPECT_THROW(client.Send(Get("/a\r\nInjected: yes"), [](auto const&, auto) {}), std::invalid_argument);
}

TEST(ClientResponses, MovedAndSwappedClientsKeepTheirServers)
{
    CannedServer first("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst");
    CannedServer second("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecond");
    boost::asio::io_context context;
    Client a("127.0.0.1", first.Port(), context);
    Client b("127.0.0.1", second.Port(), context);
    qor::protocol::network::http::swap(a, b); // a: second, b: first
    Client moved(std::move(a));                // moved: second
    moved = std::move(b);                      // assignment swaps: moved: first, b: second
    auto const fromFirst = Exchange(context, moved, Get("/"));
    auto const fromSecond = Exchange(context, b, Get("/"));
    ASSERT_EQ(fromFirst.size(), 1u);
    ASSERT_EQ(fromSecond.size(), 1u);
    ASSERT_EQ(fromFirst[0].error + fromSecond[0].error, "");
    EXPECT_EQ(fromFirst[0].response->GetBody(), "first");
    EXPECT_EQ(fromSecond[0].response->GetBody(), "second");
}

TEST(ClientResponses, UnansweredChallengeIsLoggedAfterTheCallback)
{
    std::mutex mutex;
    std::vector<std::string> records;
    qor::logging::OutputterFunction const saved = qor::logging::GetOutputter();
    qor::logging::SetOutputter([&](std::unique_ptr<std::string> line, bool) {
        std::lock_guard lock(mutex);
        records.push_back(*line);
    });
    qor::logging::SetFilter([](auto const&, auto, auto const&) { return true; });
    auto const logged = [&] {
        std::lock_guard lock(mutex);
        return std::count_if(records.begin(), records.end(), [](std::string const& record) {
            return record.find("Authenticating GET Request to: /vault returned HTTP/1.1 401 Unauthorized")
                != std::string::npos;
        });
    };
    CannedServer server("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"vault\"\r\n"
                        "Content-Length: 0\r\n\r\n");
    boost::asio::io_context context;
    Client client("127.0.0.1", server.Port(), context); // no credentials: no retry
    std::vector<long> loggedAtCallback;
    client.Send(Get("/vault"), [&](std::string const&, std::shared_ptr<Response>) {
        loggedAtCallback.push_back(logged());
    });
    RunFor(context);
    qor::logging::SetFilter({});
    qor::logging::SetOutputter(saved);
    EXPECT_EQ(loggedAtCallback, std::vector<long>{0});
    EXPECT_EQ(logged(), 1);
}

// apache2 asks for Basic or Digest credentials.
class ClientWithApache : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        apache_ = http_test::Peer::ApacheWithAuthentication({"vault", "keeper", "s3cret"},
                                                            {"vault", "keeper", "s3cret"});
    }
    static void TearDownTestSuite() { apache_.reset(); }

    static inline std::unique_ptr<http_test::Peer> apache_;
};

TEST_F(ClientWithApache, RetriesOnceWithTheChallengedScheme)
{
    struct Case {
        char const* name;
        std::string area;
        std::string user;
        std::string password;
        unsigned short status;
    };
    Case const cases[] = {
        {"digest", "digest", "keeper", "s3cret", 200},
        {"basic", "basic", "keeper", "s3cret", 200},
        {"no credentials: no retry", "digest", "", "", 401},
        {"wrong password: one retry only", "digest", "keeper", "wrong", 401},
        {"wrong basic password", "basic", "keeper", "wrong", 401},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        boost::asio::io_context context;
        Client client("127.0.0.1", apache_->Port(), context);
        client.SetAuthentication(row.user, row.password);
        auto const path = "/" + row.area + "/index.html";
        // Each exchange has its own retry: the second one authenticates again.
        for (int round = 0; round < 2; ++round) {
            auto const outcomes = Exchange(context, client, Get(path));
            ASSERT_EQ(outcomes.size(), 1u);
            ASSERT_EQ(outcomes[0].error, "");
            EXPECT_EQ(outcomes[0].response->GetStatusCode(), row.status);
            if (row.status == 200) {
                EXPECT_EQ(outcomes[0].response->GetBody(), "inside " + row.area + "\n");
            }
        }
    }
}

// Every record of the client (a challenged exchange writes one at each step)
// goes to an outputter that cannot write: each record is lost, never the
// exchange, whether its retry is answered or not.
TEST_F(ClientWithApache, RecordsThatCannotBeWrittenAreLost)
{
    struct Hooks {
        qor::logging::OutputterFunction saved = qor::logging::GetOutputter();
        ~Hooks()
        {
            qor::logging::SetFilter({});
            qor::logging::SetOutputter(saved);
        }
    } const hooks;
    qor::logging::SetOutputter([](std::unique_ptr<std::string>, bool) { throw std::runtime_error("disk full"); });
    qor::logging::SetFilter([](auto const&, auto, auto const&) { return true; });
    struct Case {
        char const* name;
        std::string password;
        unsigned short status;
    };
    Case const cases[] = {{"answered retry", "s3cret", 200}, {"unanswered retry", "wrong", 401}};
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        boost::asio::io_context context;
        Client client("127.0.0.1", apache_->Port(), context);
        client.SetAuthentication("keeper", row.password);
        std::vector<Outcome> outcomes;
        EXPECT_NO_THROW(outcomes = Exchange(context, client, Get("/basic/index.html")));
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].error, "");
        ASSERT_TRUE(outcomes[0].response);
        EXPECT_EQ(outcomes[0].response->GetStatusCode(), row.status);
    }
}

// The first record of a process sets up the log's clock, which needs
// descriptors. With none free at that moment the record is lost and the
// exchange goes on; a process of its own makes it the first record.
TEST_F(ClientWithApache, FirstRecordWithoutDescriptorsLosesNoExchange)
{
    if (!qor::protocol::testing::DescriptorLimitUsable)
        GTEST_SKIP() << "the sanitizer needs descriptors of its own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool answered = false;
            try {
                boost::asio::io_context context;
                Client client("127.0.0.1", apache_->Port(), context);
                client.SetAuthentication("keeper", "s3cret");
                // Starts the name resolver's thread while records are still off.
                auto const first = Exchange(context, client, Get("/basic/index.html"));
                qor::logging::SetFilter([](auto const&, auto, auto const&) { return true; });
                qor::protocol::testing::DescriptorLimit const limit;
                auto const second = Exchange(context, client, Get("/basic/index.html"));
                answered = first.size() == 1 && second.size() == 1 && second[0].response
                    && second[0].response->GetStatusCode() == 200;
            } catch (std::exception const& e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
            // This process's own server: _Exit runs no destructor.
            apache_.reset();
            std::_Exit(answered ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace qor::protocol::network::http
