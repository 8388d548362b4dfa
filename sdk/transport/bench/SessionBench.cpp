// Request round trip on loopback (p50/p99), and messages/s through the
// session's read loop against a bare Boost.Beast read loop fed by the same
// server over the same kind of socket pair, with the allocations and system
// calls per message of each (whole process, the server included).
#include <halvoran/application/core/AsyncWebSocketClient.h>
#include <halvoran/modules/websocketsdk/clienthelpers/SyncWebSocketClient.h>
#include <recorder/TestRecorder.h>

#include "BenchCounters.h"
#include "RecordingLog.h"

#include <benchmark/benchmark.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Halvoran::Application::Core::AsyncWebSocketClient;
using Halvoran::Application::Core::IWebSocketSession;

// Runs `context` on a thread of its own from construction to destruction. `thread_` is declared
// last, so the context and the work guard already exist when `run()` starts.
class IoThread {
public:
    IoThread() : thread_([this] { context.run(); }) {}
    ~IoThread()
    {
        // Dropping the guard lets `run()` return once no work is left, and `stop()` makes it
        // return at once. Only then can `join` finish.
        work_.reset();
        context.stop();
        thread_.join();
    }
    asio::io_context context;

private:
    // Without this guard, `run()` would return straight away, since nothing has been posted to the
    // context yet when the thread starts.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_{context.get_executor()};
    std::thread thread_;
};

// Messages per iteration, by message size: 1024 gives 20000 (about 20 MB), 65536 gives 2000 (128
// MiB), and 1 << 20 gives 200 (200 MiB).
std::size_t CountFor(std::size_t size) { return size >= (1u << 20) ? 200 : size >= 65536 ? 2000 : 20000; }

// Spreads the counters from `before` to now over `messages`. Callers take `before` ahead of their
// loops, so each iteration's connection set-up and login, and all the server thread's work, are in
// the figures too.
void ReportPerMessage(benchmark::State& state, bench_counters::Snapshot const& before, std::uint64_t messages)
{
    auto const per = bench_counters::Between(before, bench_counters::Take(), messages);
    state.counters["allocs_per_msg"] = per.allocations;
    state.counters["syscalls_per_msg"] = per.syscalls;
}

// A function-local static: it is built by the first benchmark that calls this and then kept.
// `BareBeastReadLoop` never calls it.
store_testing::ScopedPlatformLog& PublishLog()
{
    static store_testing::ScopedPlatformLog scope(std::make_shared<store_testing::RecordingLog>());
    return scope;
}

void RequestRoundTrip(benchmark::State& state)
{
    PublishLog();
    test_recorder::TestRecorder recorder;
    IoThread io;
    // `Create` blocks until the session is connected and logged in. `io` must therefore already be
    // running its context, which `IoThread` does from its constructor.
    std::shared_ptr<IWebSocketSession> session = AsyncWebSocketClient::Create(
        io.context, "127.0.0.1", recorder.PortText(), "/WSNvrLink", "admin", "secret", "Bench", 0, 5s, {});
    auto client = Halvoran::Modules::WebSocketSDK::ClientHelpers::SyncWebSocketClient::Create(std::move(session));
    std::vector<double> samples;
    Halvoran::WebSocketApi::CreateDeviceRequest request;
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        auto reply = client->GetProtobufResponse<Halvoran::WebSocketApi::CreateDeviceResponse>(
            Halvoran::Modules::WebSocketSDK::CommandClass::Device, 5, request, 5000);
        // The time is stored before the reply is checked, so a failed request's time is also in
        // the samples.
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (!reply) {
            state.SkipWithError("no reply");
            break;
        }
    }
    // The percentiles are indices into the sorted samples. With 5000 samples, p50 is
    // `samples[2500]` and p99 is `samples[4950]`; with one sample, both are `samples[0]`.
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        state.counters["p50_us"] = samples[samples.size() / 2];
        state.counters["p99_us"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    }
}
// Real time, because the request and reply are handled on the I/O thread, not on the benchmark
// thread.
BENCHMARK(RequestRoundTrip)->UseRealTime()->Iterations(5000);

// Accepts one connection at a time, runs a login that accepts any answer,
// then writes `count` binary messages of `size` bytes as fast as it can, in
// Beast's default 4 KiB frames or, without `fragment`, one frame each.
class FloodServer {
public:
    // Port 0 lets the system choose a free loopback port, and `Port` reads it back.
    FloodServer() : acceptor_(context_, {asio::ip::make_address("127.0.0.1"), 0}) {}
    unsigned short Port() const { return acceptor_.local_endpoint().port(); }

    // The returned thread uses `this`, so the server must outlive it, and the caller must join it.
    std::thread Serve(std::size_t count, std::size_t size, bool fragment)
    {
        return std::thread([this, count, size, fragment] {
            // Blocks until a client connects, so `Serve` is called before the client is created.
            websocket::stream<tcp::socket> ws(acceptor_.accept());
            ws.accept();
            ws.text(true);
            ws.write(asio::buffer(std::string("Digest realm=\"r\", nonce=\"n\", qop=\"auth\"")));
            beast::flat_buffer buffer;
            ws.read(buffer);
            ws.write(asio::buffer(std::string("Success")));
            ws.binary(true);
            ws.auto_fragment(fragment);
            std::string const message(size, 'x');
            boost::system::error_code error;
            // Stops at the first write error, for example when the client has gone away.
            for (std::size_t i = 0; i < count && !error; ++i) {
                ws.write(asio::buffer(message), error);
            }
            // Until the client closes.
            while (!error) {
                // Cleared each time, so the close frame and anything else the client sends do not
                // pile up. The read error after the client closes ends the thread.
                buffer.clear();
                ws.read(buffer, error);
            }
        });
    }

private:
    asio::io_context context_;
    tcp::acceptor acceptor_;
};

void SessionReadLoop(benchmark::State& state)
{
    PublishLog();
    auto const size = static_cast<std::size_t>(state.range(0));
    std::size_t const count = CountFor(size);
    FloodServer server;
    auto const before = bench_counters::Take();
    for (auto _ : state) {
        // Declared first, so it is destroyed last. The context keeps running while the client
        // closes.
        IoThread io;
        // Started before `Create`, whose blocking login needs the server thread to answer.
        auto server_thread = server.Serve(count, size, state.range(1) != 0);
        std::mutex mutex;
        std::condition_variable done;
        std::size_t received = 0;
        auto client = AsyncWebSocketClient::Create(io.context, "127.0.0.1", std::to_string(server.Port()),
                                                   "/WSNvrLink", "admin", "secret", "Bench", 0, 5s, {});
        // Taken after `Create` returns, so connect and login are not timed. The flood can already
        // have started by then.
        auto const start = std::chrono::steady_clock::now();
        // Installed after the flood has begun: what arrived first waits for it.
        client->SetOnReadCallback([&](std::shared_ptr<IWebSocketSession>, beast::flat_buffer&& buffer) {
            benchmark::DoNotOptimize(buffer.data().data());
            std::lock_guard lock(mutex);
            // Only the `count`-th message wakes the waiting thread.
            if (++received == count) {
                done.notify_all();
            }
        });
        {
            std::unique_lock lock(mutex);
            // The predicate also covers a notify that comes before this wait begins.
            done.wait(lock, [&] { return received == count; });
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // The destructor's graceful close ends the server's read loop. It must come before `join`,
        // or `join` would never return.
        client.reset();
        server_thread.join();
    }
    ReportPerMessage(state, before, state.iterations() * count);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count * size));
}
// Arguments: message size, whether the server fragments messages.
void ReadLoopArguments(benchmark::internal::Benchmark* bench)
{
    // Five cases; unfragmented messages run only at 64 KiB and 1 MiB.
    bench->Args({1024, 1})->Args({65536, 1})->Args({1 << 20, 1})->Args({65536, 0})->Args({1 << 20, 0});
    // Manual time: only the spans given to `SetIterationTime` count, not set-up or teardown.
    bench->ArgNames({"size", "fragmented"})->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(SessionReadLoop)->Apply(ReadLoopArguments);

// The same server and login as `SessionReadLoop`, read synchronously on the benchmark thread with
// no I/O thread and no callback.
void BareBeastReadLoop(benchmark::State& state)
{
    auto const size = static_cast<std::size_t>(state.range(0));
    std::size_t const count = CountFor(size);
    FloodServer server;
    auto const before = bench_counters::Take();
    for (auto _ : state) {
        auto server_thread = server.Serve(count, size, state.range(1) != 0);
        asio::io_context context;
        websocket::stream<tcp::socket> ws(context);
        ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), server.Port()});
        ws.next_layer().set_option(tcp::no_delay(true));
        // Raised far above the largest message, 1 MiB, so no size case hits the read limit.
        ws.read_message_max(64 * 1024 * 1024);
        ws.handshake("127.0.0.1", "/WSNvrLink");
        beast::flat_buffer buffer;
        // Reads the server's challenge. The answer written next is accepted whatever it holds, and
        // the following read takes the server's "Success".
        ws.read(buffer);
        buffer.clear();
        ws.write(asio::buffer(std::string("Digest username=\"admin\"")));
        ws.read(buffer);
        // Starts after the login, as in `SessionReadLoop`.
        auto const start = std::chrono::steady_clock::now();
        // The session moves each message out to its callback and reads on
        // with a fresh buffer; the baseline does the same.
        for (std::size_t i = 0; i < count; ++i) {
            beast::flat_buffer message;
            ws.read(message);
            benchmark::DoNotOptimize(message.data().data());
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Sending the close frame ends the server's read loop, which lets `join` return.
        ws.close(websocket::close_code::normal);
        server_thread.join();
    }
    ReportPerMessage(state, before, state.iterations() * count);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count * size));
}
BENCHMARK(BareBeastReadLoop)->Apply(ReadLoopArguments);

} // namespace
