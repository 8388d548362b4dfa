// The HTTP pieces beside references doing the same work in the same run:
// - the embedded server under wrk beside nginx (one worker) serving the same
//   small body (requests/s, as wrk measures them);
// - the client's exchanges with nginx (a new connection each, as the client
//   makes them) beside a bare Boost.Beast client doing the same;
// - the client reading a 64 MiB body from nginx beside a bare Asio reader of
//   the same response into a buffer allocated once (bytes/s).
#include "qor/protocol/network/http/Client.h"
#include "qor/protocol/network/http/SimpleServer.h"

#include "HttpPeers.h"
#include "Peers.h"

#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>

namespace {

namespace beast_http = boost::beast::http;
using namespace qor::protocol::network;
using boost::asio::ip::tcp;

// Both servers return this 13-byte body. The nginx configuration below writes the same text with
// an escaped newline, so checks can compare against it.
char const Body[] = "hello, world\n";

// 64 << 20 is 67,108,864 bytes.
constexpr std::size_t LargeSize = 64 << 20;

// The function-local static starts nginx once, on first use, and every nginx benchmark shares it.
// The configuration adds a /hello location that returns Body.
http_test::Peer& Nginx()
{
    static auto const nginx = [] {
        std::unique_ptr<http_test::Peer> peer;
        try {
            peer = http_test::Peer::Nginx("    sendfile on;\n"
                                          "    location = /hello { default_type text/plain; return 200 \""
                                          "hello, world\\n\"; }\n");
        } catch (std::exception const& error) {
            // If nginx cannot be started, MissingPeer receives the reason.
            qor::protocol::bench::MissingPeer("nginx", error.what());
        }
        // LargeSize 'x' bytes are written once under the peer's www directory. The large-body
        // benchmarks then expect exactly that many body bytes from /large.
        std::ofstream(peer->Dir() / "www" / "large") << std::string(LargeSize, 'x');
        return peer;
    }();
    return *nginx;
}

// Requests per second that wrk reports for `url` over one short run.
double Wrk(std::string const& url)
{
    // wrk runs with 1 thread, 16 connections and 2 seconds. stderr is merged into the output, so
    // an error from wrk ends up in the exception text.
    std::string const command = "wrk -t1 -c16 -d2s " + url + " 2>&1";
    // pclose is the deleter, so the pipe is closed on every exit, including the throw below. If
    // popen fails, the loop reads nothing and the regex search then throws.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    char chunk[512];
    while (pipe && std::fgets(chunk, sizeof chunk, pipe.get()))
        output += chunk;
    std::smatch match;
    // The capture takes the number that follows "Requests/sec:" in wrk's summary.
    if (!std::regex_search(output, match, std::regex(R"(Requests/sec:\s+([0-9.]+))")))
        throw std::runtime_error("wrk: " + output);
    return std::stod(match[1]);
}

// Each iteration runs wrk once and reports 2.0 s as its manual time, matching wrk's run length.
// The benchmarks that use this are registered with Iterations(1), so the counter holds that single
// run's rate.
void Report(benchmark::State& state, std::string const& url)
{
    double rate = 0;
    for (auto _ : state) {
        rate = Wrk(url);
        state.SetIterationTime(2.0);
    }
    state.counters["requests_per_second"] = rate;
}

void BM_SimpleServerUnderWrk(benchmark::State& state)
{
    qor::protocol::bench::RequireOnPath("wrk");
    boost::asio::io_context context;
    auto server = std::make_shared<http::SimpleServer>(context, [] { return true; });
    // The response mirrors the request's version and keep-alive, so wrk's connections can be
    // reused.
    server->AddHandler("hello", [](http::server::Request request, std::shared_ptr<http::Connection> connection) {
        http::server::Response response(beast_http::status::ok, request.version());
        response.set(beast_http::field::content_type, "text/plain");
        response.keep_alive(request.keep_alive());
        response.body() = Body;
        // prepare_payload sets the Content-Length from the body.
        response.prepare_payload();
        connection->WriteResponse(std::move(response));
    });
    // Port 0 lets the system choose a free port, and GetPort reads it back for the URL.
    server->Listen(0);
    // The context runs on its own thread, because Report blocks this one while wrk runs.
    std::thread runner([&] { context.run(); });
    Report(state, "http://127.0.0.1:" + std::to_string(server->GetPort()) + "/hello");
    // Stop is posted so that it runs on the context's thread; then the context is stopped and the
    // runner joined before the server goes out of scope.
    boost::asio::post(context, [&] { server->Stop(); });
    context.stop();
    runner.join();
}
// One iteration with manual time: the reported time is the 2 s wrk ran, and the result is the
// requests_per_second counter.
BENCHMARK(BM_SimpleServerUnderWrk)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_NginxUnderWrk(benchmark::State& state)
{
    qor::protocol::bench::RequireOnPath("wrk");
    // nginx is measured over the same path and with the same wrk settings as the embedded server.
    Report(state, "http://127.0.0.1:" + std::to_string(Nginx().Port()) + "/hello");
}
BENCHMARK(BM_NginxUnderWrk)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

http::Request HelloRequest()
{
    http::Request request(http::request::Method::Get, "/hello", "");
    // HTTP/1.1 requires a Host field.
    request.SetField("Host", "127.0.0.1");
    return request;
}

void BM_ClientExchange(benchmark::State& state)
{
    boost::asio::io_context context;
    // No thread runs this context; the run_one loop below drives the client until its callback has
    // fired.
    http::Client client("127.0.0.1", Nginx().Port(), context);
    auto const request = HelloRequest();
    for (auto _ : state) {
        bool done = false;
        // A failed or wrong exchange marks the benchmark with SkipWithError, but done is still
        // set, so the loop ends either way.
        client.Send(request, [&](std::string const& error, std::shared_ptr<http::Response> response) {
            if (!error.empty() || response->GetBody() != Body)
                state.SkipWithError("exchange failed");
            done = true;
        });
        // Once the context has run out of work it counts as stopped, and Asio requires restart
        // before it runs again.
        context.restart();
        while (!done)
            context.run_one();
    }
    state.SetItemsProcessed(state.iterations());
}
// Real time is used because the work is mostly waiting on the socket and on nginx, which this
// thread's CPU time would not show.
BENCHMARK(BM_ClientExchange)->UseRealTime();

// The same exchange written directly on Beast: connect, write, read, close.
void BM_BareBeastExchange(benchmark::State& state)
{
    boost::asio::io_context context;
    tcp::resolver resolver(context);
    auto const port = std::to_string(Nginx().Port());
    for (auto _ : state) {
        bool done = false;
        // A new socket, buffer, request and response are made each time, like the client's new
        // connection per exchange. The handlers capture them by reference, which is valid because
        // the loop waits for done.
        auto socket = std::make_shared<tcp::socket>(context);
        auto buffer = std::make_shared<boost::beast::flat_buffer>();
        // 11 is Beast's encoding of HTTP/1.1.
        auto request = std::make_shared<beast_http::request<beast_http::string_body>>(beast_http::verb::get, "/hello", 11);
        request->set(beast_http::field::host, "127.0.0.1");
        auto response = std::make_shared<beast_http::response<beast_http::string_body>>();
        // Resolve, connect, write and read each start the next step from their handler, and only
        // the read result and the body are checked.
        resolver.async_resolve("127.0.0.1", port, [&](auto const&, tcp::resolver::results_type results) {
            boost::asio::async_connect(*socket, results, [&](auto const&, auto const&) {
                beast_http::async_write(*socket, *request, [&](auto const&, std::size_t) {
                    beast_http::async_read(*socket, *buffer, *response, [&](auto const& error, std::size_t) {
                        if (error || response->body() != Body)
                            state.SkipWithError("exchange failed");
                        // Closing the socket ends the connection, so each iteration pays for a
                        // full connect.
                        socket->close();
                        done = true;
                    });
                });
            });
        });
        context.restart();
        while (!done)
            context.run_one();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareBeastExchange)->UseRealTime();

void BM_ClientReadsLargeBody(benchmark::State& state)
{
    boost::asio::io_context context;
    http::Client client("127.0.0.1", Nginx().Port(), context);
    http::Request request(http::request::Method::Get, "/large", "");
    request.SetField("Host", "127.0.0.1");
    for (auto _ : state) {
        bool done = false;
        client.Send(request, [&](std::string const& error, std::shared_ptr<http::Response> response) {
            // Only the body's size is compared, so the 64 MiB are not scanned in the check.
            if (!error.empty() || response->GetBody().size() != LargeSize)
                state.SkipWithError("exchange failed");
            done = true;
        });
        context.restart();
        while (!done)
            context.run_one();
    }
    // Only the body bytes are counted, which makes the rate comparable with the bare reader below.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * LargeSize));
}
BENCHMARK(BM_ClientReadsLargeBody)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same response read whole, header included, into one buffer that
// outlives the iterations: what reading these bytes costs at the least.
void BM_BareReaderOfLargeBody(benchmark::State& state)
{
    boost::asio::io_context context;
    tcp::endpoint const server(boost::asio::ip::address_v4::loopback(), Nginx().Port());
    // Connection: close makes nginx close after the body, so the read below ends at EOF.
    std::string const request = "GET /large HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // The buffer is allocated once, with 4096 bytes spare for the response header.
    std::vector<char> buffer(LargeSize + 4096);
    for (auto _ : state) {
        bool done = false;
        tcp::socket socket(context);
        socket.async_connect(server, [&](boost::system::error_code const&) {
            boost::asio::async_write(socket, boost::asio::buffer(request), [&](auto const&, std::size_t) {
                // async_read fills the buffer until it is full or the connection ends. Success is
                // EOF with more than LargeSize bytes read, because the header comes before the
                // 67,108,864 body bytes.
                boost::asio::async_read(socket, boost::asio::buffer(buffer),
                                        [&](boost::system::error_code const& error, std::size_t length) {
                                            if (error != boost::asio::error::eof || length <= LargeSize)
                                                state.SkipWithError("read failed");
                                            done = true;
                                        });
            });
        });
        context.restart();
        while (!done)
            context.run_one();
    }
    // The header bytes are left out of the count, matching the client benchmark.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * LargeSize));
}
BENCHMARK(BM_BareReaderOfLargeBody)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
