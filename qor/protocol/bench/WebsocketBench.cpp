// Messages per second that Websocket<T> receives from the Node server
// (tests/ws_server.js) in bursts of 1 KiB and 64 KiB messages, beside a bare
// Boost.Beast client reading the same bursts from the same server. The server
// writes each burst as ready-made frames, so that the clients' own costs show.
#include "qor/protocol/network/http/Websocket.h"

#include "Peers.h"
#include "ProcessPeer.h"

#include <benchmark/benchmark.h>

#include <boost/asio/connect.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdlib>
#include <functional>

namespace {

using namespace qor::protocol::network;
// Messages in one burst: each iteration asks for one burst and waits until all 200 have arrived,
// so items processed are iterations times 200.
constexpr int Burst = 200;

// Starts the Node server on the first call and keeps it, with its port, for every later benchmark;
// a failed start, or a port of 0, ends the run through MissingPeer, which does not return.
unsigned short NodePort()
{
    static auto const node = [] {
        ::setenv("NODE_PATH", QOR_NODE_MODULES, 0);
        try {
            return std::make_unique<qor::protocol::testing::ProcessPeer>(
                "/usr/bin/node", std::vector<std::string>{QOR_PROTOCOL_TEST_DIR "/ws_server.js"});
        } catch (std::exception const& error) {
            qor::protocol::bench::MissingPeer("Node (/usr/bin/node)", error.what());
        }
    }();
    static auto const port = [] {
        // 0 means the server never reported a listening port, so its output is shown to tell why.
        auto const listening = qor::protocol::testing::ListeningPort(*node);
        if (listening == 0)
            qor::protocol::bench::MissingPeer(std::string("Node's ws package (NODE_PATH: ") + std::getenv("NODE_PATH")
                                                  + ")",
                                              "tests/ws_server.js said: " + node->Output());
        return listening;
    }();
    return port;
}

// The server's request for one burst: the count and the message size from the benchmark's
// argument, e.g. "frames 200 1024".
std::string Command(benchmark::State const& state)
{
    return "frames " + std::to_string(Burst) + " " + std::to_string(state.range(0));
}

// Records the end of the connect, the last error and the number of messages read; the benchmark
// reads these fields between run_one calls on its own thread.
class Counter : public http::Websocket<Counter>, public std::enable_shared_from_this<Counter> {
public:
    using Websocket::Websocket;
    void OnConnect() override { connected = true; }
    void OnError(std::string const& error) override { failure = error; }
    void OnRead(std::shared_ptr<qor::container::Buffer> message) override
    {
        benchmark::DoNotOptimize(message);
        ++received;
    }
    void OnWrite() override {}

    bool connected = false;
    long received = 0;
    std::string failure;
};

void BM_WebsocketReceive(benchmark::State& state)
{
    boost::asio::io_context context;
    auto const client = std::make_shared<Counter>(context, Counter::FlagSet{}, ssl::Method::Tls);
    client->Connect("127.0.0.1", NodePort(), "/", {});
    // Each wait loop also stops on a failure, so a broken connection ends the wait instead of
    // hanging; the error is reported once, after the timed loop.
    while (!client->connected && client->failure.empty())
        context.run_one();
    // Read is called only once: the loops below count every message of every burst from this one
    // call.
    client->Read();
    // The greeting is not part of any burst, so it is taken before timing starts.
    while (client->received < 1 && client->failure.empty()) // the server's greeting
        context.run_one();
    auto const command = std::make_shared<qor::container::Buffer>(Command(state));
    for (auto _ : state) {
        // The goal is relative to the count so far, so each iteration waits for exactly its own
        // burst.
        long const goal = client->received + Burst;
        client->Write(command);
        while (client->received < goal && client->failure.empty())
            context.run_one();
    }
    if (!client->failure.empty())
        state.SkipWithError(client->failure.c_str());
    state.SetItemsProcessed(state.iterations() * Burst);
    // Closing starts the closing handshake; run_for lets it finish but gives up after a second, so
    // a silent server cannot hang the run.
    client->Close();
    context.run_for(std::chrono::seconds(1));
}
// The argument is the message size that Command sends; real time counts the wait for the server as
// well.
BENCHMARK(BM_WebsocketReceive)->Arg(1024)->Arg(64 * 1024)->UseRealTime();

// Connects a bare Boost.Beast client to the Node server and reads its greeting.
void ConnectBare(boost::asio::io_context& context,
                 boost::beast::websocket::stream<boost::beast::tcp_stream>& ws, boost::beast::flat_buffer& buffer)
{
    boost::asio::ip::tcp::resolver resolver(context);
    // The TCP connect is made on the tcp_stream under the WebSocket layer before the handshake
    // runs over it.
    boost::beast::get_lowest_layer(ws).connect(resolver.resolve("127.0.0.1", std::to_string(NodePort())));
    ws.handshake("127.0.0.1", "/");
    ws.read(buffer); // the server's greeting
}

void BM_BareBeastReceive(benchmark::State& state)
{
    namespace websocket = boost::beast::websocket;
    boost::asio::io_context context;
    websocket::stream<boost::beast::tcp_stream> ws(context);
    boost::beast::flat_buffer buffer;
    ConnectBare(context, ws, buffer);
    auto const command = Command(state);
    for (auto _ : state) {
        ws.write(boost::asio::buffer(command));
        for (int i = 0; i < Burst; ++i) {
            // Emptied before each read, since read adds the new message after what the buffer
            // already holds.
            buffer.consume(buffer.size());
            ws.read(buffer);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * Burst);
    ws.close(websocket::close_code::normal);
}
BENCHMARK(BM_BareBeastReceive)->Arg(1024)->Arg(64 * 1024)->UseRealTime();

// The same with asynchronous reads on the context, as the template reads: the
// baseline of its own costs (strand, copy into a Buffer, the virtual call).
void BM_BareBeastAsyncReceive(benchmark::State& state)
{
    namespace websocket = boost::beast::websocket;
    boost::asio::io_context context;
    websocket::stream<boost::beast::tcp_stream> ws(context);
    boost::beast::flat_buffer buffer;
    ConnectBare(context, ws, buffer);
    // Reads still due in the current burst; the loop sets it to Burst before the first read.
    int left = 0;
    std::function<void(boost::beast::error_code, std::size_t)> onRead = [&](boost::beast::error_code error,
                                                                            std::size_t) {
        // Thrown out of context.run and so out of the benchmark.
        if (error)
            throw boost::beast::system_error(error);
        benchmark::DoNotOptimize(buffer.data());
        buffer.consume(buffer.size());
        // Each handler starts the next read until the burst is done; then no work is left and run
        // returns.
        if (--left > 0)
            ws.async_read(buffer, onRead);
    };
    auto const command = Command(state);
    for (auto _ : state) {
        ws.write(boost::asio::buffer(command));
        left = Burst;
        ws.async_read(buffer, onRead);
        // The previous run returned once it was out of work, which leaves the context stopped;
        // without restart, this run would return at once.
        context.restart();
        context.run();
    }
    state.SetItemsProcessed(state.iterations() * Burst);
    ws.close(websocket::close_code::normal);
}
BENCHMARK(BM_BareBeastAsyncReceive)->Arg(1024)->Arg(64 * 1024)->UseRealTime();

} // namespace
