// Throughput of the SDK's channels on loopback: playback packets into
// PlaybackFunc beside a bare Boost.Beast client reading the same stream
// (with the allocations and system calls per message of each, whole
// process), CPU time per frame of 1, 10 and 100 channels playing at 25
// frames/s, record writes of the largest packets, and the channel list of a
// recorder with 10,000 channels.
#include <halvoran/sdk/BasaltNVR.h>
#include <halvoran/sdk/PlaybackChannel.h>
#include <halvoran/sdk/RecordChannel.h>
#include <halvoran/sdk/Sdk.h>

#include <recorder/TestRecorder.h>

#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include "BenchCounters.h"

#include <benchmark/benchmark.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace api = Halvoran::WebSocketApi;
using tcp = asio::ip::tcp;
using namespace Halvoran::SDK;

// The SDK starts once per process, in a temporary working directory.
void StartSdk()
{
    // A function-local static runs the lambda once per process, even when several benchmarks call
    // StartSdk, and its initialisation is thread-safe.
    static bool const started = [] {
        // mkdtemp fills in the XXXXXX suffix in place, so pattern then names the created
        // directory; std::string::data is writable since C++17.
        std::string pattern = (std::filesystem::temp_directory_path() / "nvrlink-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        // Switching the working directory makes the relative ./log and ./config paths below land
        // in the fresh directory.
        std::filesystem::current_path(pattern);
        return InitializeSDK("./log", "./config") == 0;
    }();
    if (!started) {
        std::abort();
    }
}

// The header fields ServeSession routes on, plus the payload; a sequence of 0 marks a frame that
// expects no reply.
struct Frame {
    std::uint8_t commandClass = 0;
    std::uint16_t commandId = 0;
    std::uint32_t sequence = 0;
    std::string payload;
};

// Reads big-endian fields at fixed offsets: payload length at bytes 2 to 5, sequence at 7 to 10,
// class at 11, id at 12 and 13, payload from 16. The buffer must hold 16 plus length bytes.
Frame Decode(beast::flat_buffer const& buffer)
{
    auto const* bytes = static_cast<unsigned char const*>(buffer.data().data());
    Frame frame;
    // Only the top byte is cast to 32 bits so its shift by 24 stays unsigned; the others fit after
    // int promotion. Bytes 00 00 01 00 give a length of 256.
    auto const length = (std::uint32_t(bytes[2]) << 24) | (bytes[3] << 16) | (bytes[4] << 8) | bytes[5];
    frame.sequence = (std::uint32_t(bytes[7]) << 24) | (bytes[8] << 16) | (bytes[9] << 8) | bytes[10];
    frame.commandClass = bytes[11];
    frame.commandId = static_cast<std::uint16_t>((bytes[12] << 8) | bytes[13]);
    frame.payload.assign(reinterpret_cast<char const*>(bytes) + 16, length);
    return frame;
}

// The server side of a login that accepts any answer.
void AcceptLogin(websocket::stream<tcp::socket>& ws, beast::flat_buffer& buffer, boost::system::error_code& error)
{
    // Sends a digest challenge as text, reads the client's answer without checking it, and replies
    // Success before switching to binary frames.
    ws.accept(error);
    // no_delay keeps small frames from waiting behind Nagle's algorithm.
    ws.next_layer().set_option(tcp::no_delay(true), error);
    ws.text(true);
    ws.write(asio::buffer(std::string("Digest realm=\"r\", nonce=\"n\", qop=\"auth\"")), error);
    ws.read(buffer, error);
    ws.write(asio::buffer(std::string("Success")), error);
    ws.binary(true);
}

// Success for any request: every reply reads field 1 as success.
void AnswerRequest(websocket::stream<tcp::socket>& ws, Frame const& frame, boost::system::error_code& error)
{
    // The reply repeats the request's class, id and sequence in its header.
    api::CreatePlaybackChannelResponse reply;
    reply.set_success(true);
    ws.write(asio::buffer(test_recorder::EncodeFrame(frame.commandClass, frame.commandId, frame.sequence,
                                                     reply.SerializeAsString())),
             error);
}

// A media frame of the playback that a play command starts.
std::string MediaFrameFor(Frame const& play, std::string const& media)
{
    api::MediaPlayCommand command;
    // The play command's sync_source is carried into each media packet, tying the stream to the
    // command that started it.
    command.ParseFromString(play.payload);
    api::MediaPacket packet;
    packet.set_sync_source(command.sync_source());
    packet.set_time_as_ns_from_epoch(1);
    // Class 4, id 6 with sequence 0 is an unsolicited media frame; the media bytes follow the
    // serialised packet.
    return test_recorder::EncodeFrame(4, 6, 0, packet.SerializeAsString(), media);
}

// One connection of a benchmark recorder: the login, success for every
// request, onPlay for a play command and onOther for any other frame
// without reply, until the client closes.
template <typename OnPlay, typename OnOther>
void ServeSession(tcp::socket socket, OnPlay onPlay, OnOther onOther)
{
    websocket::stream<tcp::socket> ws(std::move(socket));
    boost::system::error_code error;
    beast::flat_buffer buffer;
    // If the last login step fails, error stays set and the loop body does not run.
    AcceptLogin(ws, buffer, error);
    while (!error) {
        buffer.clear();
        ws.read(buffer, error);
        // A read error ends the loop at the while check; messages shorter than the 16-byte header
        // are ignored.
        if (error || buffer.size() < 16) {
            continue;
        }
        auto const frame = Decode(buffer);
        // Any nonzero sequence is a request and gets a success reply, whatever its command; class
        // 4, id 7 without a sequence is the play command.
        if (frame.sequence != 0) {
            AnswerRequest(ws, frame, error);
        } else if (frame.commandClass == 4 && frame.commandId == 7) {
            onPlay(ws, frame, error);
        } else {
            // Anything else, such as record data, goes to onOther with its whole message size,
            // header included.
            onOther(frame, buffer.size());
        }
    }
}

// A recorder for a fixed number of connections: any login passes, every
// request succeeds, a play command is answered with `count` media frames of
// `size` bytes as fast as the socket takes them, record frames are counted.
class FloodRecorder {
public:
    // Port 0 lets the system pick a free loopback port, which Port() reads back.
    FloodRecorder() : acceptor_(context_, {asio::ip::make_address("127.0.0.1"), 0}) {}
    unsigned short Port() const { return acceptor_.local_endpoint().port(); }

    // Serves `connections` connections, each until its client closes.
    std::thread Serve(int connections, std::size_t count, std::size_t size)
    {
        // Each accept blocks until the next client connects, so connections must match what the
        // client opens; an extra one leaves this thread waiting and the caller's join hangs. The
        // caller must join or detach the returned thread.
        return std::thread([this, connections, count, size] {
            std::vector<std::thread> sessions;
            for (int i = 0; i < connections; ++i) {
                // Each accepted socket moves into its own session thread, so accepting goes on
                // while earlier sessions serve.
                sessions.emplace_back([this, socket = acceptor_.accept(), count, size]() mutable {
                    Session(std::move(socket), count, size);
                });
            }
            for (auto& session : sessions) {
                session.join();
            }
        });
    }

    std::size_t Recorded() const { return recorded_; }

private:
    void Session(tcp::socket socket, std::size_t count, std::size_t size)
    {
        // The media payload is built once per session and reused for every write.
        std::string const media(size, 'm');
        ServeSession(
            std::move(socket),
            [&](websocket::stream<tcp::socket>& ws, Frame const& play, boost::system::error_code& error) {
                auto const message = MediaFrameFor(play, media);
                // Stops early on a write error, for example once the client has closed.
                for (std::size_t i = 0; i < count && !error; ++i) {
                    ws.write(asio::buffer(message), error);
                }
            },
            [&](Frame const& frame, std::size_t bytes) {
                // Class 4, id 3 frames count as record data, by full message size.
                if (frame.commandClass == 4 && frame.commandId == 3) {
                    recorded_ += bytes;
                }
            });
    }

    asio::io_context context_;
    tcp::acceptor acceptor_;
    std::atomic<std::size_t> recorded_{0};
};

// Fewer messages for larger sizes: 1 KiB gives 20,000 (about 20 MB), 64 KiB gives 2,000 (about 131
// MB), 1 MiB gives 200 (about 210 MB).
std::size_t CountFor(std::size_t size) { return size >= (1u << 20) ? 200 : size >= 65536 ? 2000 : 20000; }

void ReportPerMessage(benchmark::State& state, bench_counters::Snapshot const& before, std::uint64_t messages)
{
    // The span starts before the benchmark loop, so connection setup and the in-process recorder's
    // work are included, spread over all messages of all iterations.
    auto const per = bench_counters::Between(before, bench_counters::Take(), messages);
    state.counters["allocs_per_msg"] = per.allocations;
    state.counters["syscalls_per_msg"] = per.syscalls;
}

struct Counter {
    // Runs on an SDK thread; the count is kept under the mutex that the waiting benchmark thread
    // also locks.
    static void OnPacket(PacketMetadata, const unsigned char* data, unsigned int, void* user)
    {
        benchmark::DoNotOptimize(data);
        auto* self = static_cast<Counter*>(user);
        std::lock_guard lock(self->mutex);
        // Notifies once, when the count reaches expected, matching the waiter's predicate.
        if (++self->received == self->expected) {
            self->done.notify_all();
        }
    }
    std::mutex mutex;
    std::condition_variable done;
    std::size_t received = 0;
    std::size_t expected = 0;
};

void PlaybackIntoCallback(benchmark::State& state)
{
    StartSdk();
    auto const size = static_cast<std::size_t>(state.range(0));
    auto const count = CountFor(size);
    FloodRecorder recorder;
    auto const before = bench_counters::Take();
    for (auto _ : state) {
        auto server = recorder.Serve(2, count, size);
        {
            // nvr and channel die at the end of this block, closing their connections, so the
            // sessions end and server.join() below can return.
            BasaltNVR nvr;
            H264PlaybackChannel channel;
            if (BasaltNVR::Create(nvr, "127.0.0.1", recorder.Port(), "admin", "secret", "dev1", "a") != 0 ||
                nvr.CreateH264PlaybackChannel(channel, "cam") != 0) {
                state.SkipWithError(GetLastErrorMessage());
                // The server thread may still wait in accept, and a joinable std::thread destroyed
                // at return would call std::terminate.
                server.detach();
                return;
            }
            Counter counter;
            counter.expected = count;
            // Timing starts after login and channel creation, so only delivery of the count
            // packets is measured.
            auto const start = std::chrono::steady_clock::now();
            channel.AsyncPlay(&Counter::OnPacket, &counter);
            {
                std::unique_lock lock(counter.mutex);
                // The predicate covers packets that all arrive before the wait begins, and
                // spurious wakeups.
                counter.done.wait(lock, [&] { return counter.received == count; });
            }
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        server.join();
    }
    ReportPerMessage(state, before, state.iterations() * count);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count * size));
}
BENCHMARK(PlaybackIntoCallback)->Arg(1024)->Arg(65536)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same stream read by a bare Beast client: login, create, play, then
// each message read into a fresh buffer, as the session hands them on.
void BareBeastPlayback(benchmark::State& state)
{
    // Uses no SDK, so StartSdk is not called here.
    auto const size = static_cast<std::size_t>(state.range(0));
    auto const count = CountFor(size);
    FloodRecorder recorder;
    auto const before = bench_counters::Take();
    for (auto _ : state) {
        // One connection, as this client opens just one socket.
        auto server = recorder.Serve(1, count, size);
        {
            asio::io_context context;
            websocket::stream<tcp::socket> ws(context);
            ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), recorder.Port()});
            ws.next_layer().set_option(tcp::no_delay(true));
            ws.handshake("127.0.0.1", "/WSNvrLink");
            beast::flat_buffer buffer;
            // Reads the digest challenge; the answer below names only a user, which AcceptLogin
            // takes like any other answer.
            ws.read(buffer);
            ws.write(asio::buffer(std::string("Digest username=\"admin\"")));
            ws.read(buffer);
            ws.binary(true);
            // Sequence 1 makes this a request, so the recorder answers and the read below consumes
            // that reply.
            ws.write(asio::buffer(test_recorder::EncodeFrame(4, 4, 1, api::CreatePlaybackChannelRequest().SerializeAsString())));
            buffer.clear();
            ws.read(buffer);
            api::MediaPlayCommand play;
            play.set_sync_source(7);
            auto const start = std::chrono::steady_clock::now();
            // Sequence 0 with class 4, id 7 is what ServeSession treats as play.
            ws.write(asio::buffer(test_recorder::EncodeFrame(4, 7, 0, play.SerializeAsString())));
            for (std::size_t i = 0; i < count; ++i) {
                beast::flat_buffer message;
                ws.read(message);
                benchmark::DoNotOptimize(message.data().data());
            }
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            // Closing makes the session's next read fail, ending it so server.join() returns.
            ws.close(websocket::close_code::normal);
        }
        server.join();
    }
    ReportPerMessage(state, before, state.iterations() * count);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count * size));
}
BENCHMARK(BareBeastPlayback)->Arg(1024)->Arg(65536)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);

// CPU time of the calling thread only.
std::chrono::nanoseconds ThreadCpu()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// User plus system CPU of all threads in the process, at microsecond resolution.
std::chrono::nanoseconds ProcessCpu()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto const time = [](timeval const& value) {
        return std::chrono::seconds(value.tv_sec) + std::chrono::microseconds(value.tv_usec);
    };
    return time(usage.ru_utime) + time(usage.ru_stime);
}

// A recorder for many playback channels: any login passes, every request
// succeeds, and after a play command a connection gets one small media frame
// every 40 ms until Stop. The CPU time of its threads is kept apart, so that
// the client's share can be told.
class PacedRecorder {
public:
    PacedRecorder() : acceptor_(context_, {asio::ip::make_address("127.0.0.1"), 0}) {}
    unsigned short Port() const { return acceptor_.local_endpoint().port(); }

    std::thread Serve(int connections)
    {
        // Reset so the recorder can serve again after an earlier Stop.
        stop_ = false;
        return std::thread([this, connections] {
            std::vector<std::thread> sessions;
            for (int i = 0; i < connections; ++i) {
                sessions.emplace_back(
                    [this, socket = acceptor_.accept()]() mutable { Session(std::move(socket)); });
            }
            for (auto& session : sessions) {
                session.join();
            }
        });
    }
    void Stop() { stop_ = true; }
    std::chrono::nanoseconds ServerCpu() const { return std::chrono::nanoseconds(serverCpuNs_.load()); }

private:
    void Session(tcp::socket socket)
    {
        ServeSession(
            std::move(socket),
            [&](websocket::stream<tcp::socket>& ws, Frame const& play, boost::system::error_code& error) {
                auto const message = MediaFrameFor(play, std::string(64, 'm'));
                // While this loop runs the session reads nothing else; after Stop it goes back to
                // reading until the client closes.
                auto cpu = ThreadCpu();
                auto next = std::chrono::steady_clock::now();
                while (!stop_ && !error) {
                    ws.write(asio::buffer(message), error);
                    auto const now = ThreadCpu();
                    // Only the thread's CPU since the last sample is added, which is the write
                    // plus loop overhead, as sleeping uses none; login and reads outside this loop
                    // are not counted here.
                    serverCpuNs_ += (now - cpu).count();
                    cpu = now;
                    next += std::chrono::milliseconds(40);
                    // sleep_until follows an absolute schedule 40 ms apart, 25 frames/s, so write
                    // time does not shift the rate; after a late write the next frame follows at
                    // once.
                    std::this_thread::sleep_until(next);
                }
            },
            [](Frame const&, std::size_t) {});
    }

    asio::io_context context_;
    tcp::acceptor acceptor_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int64_t> serverCpuNs_{0};
};

struct FrameCounter {
    static void OnPacket(PacketMetadata, const unsigned char* data, unsigned int, void* user)
    {
        benchmark::DoNotOptimize(data);
        // Relaxed order is enough: only the count is read, and nothing else is published through
        // it.
        static_cast<std::atomic<std::uint64_t>*>(user)->fetch_add(1, std::memory_order_relaxed);
    }
};

// CPU time of the SDK's threads per delivered frame with `channels`
// playback channels at 25 frames/s each, over 2 s once every channel plays.
void ChannelsAt25Fps(benchmark::State& state)
{
    StartSdk();
    auto const channels = static_cast<int>(state.range(0));
    PacedRecorder recorder;
    for (auto _ : state) {
        // One connection per channel plus one more; the total must equal what this client opens.
        auto server = recorder.Serve(channels + 1);
        {
            BasaltNVR nvr;
            if (BasaltNVR::Create(nvr, "127.0.0.1", recorder.Port(), "admin", "secret", "dev1", "a") != 0) {
                state.SkipWithError(GetLastErrorMessage());
                server.detach();
                return;
            }
            // The counters outlive the channels that write to them.
            std::vector<std::unique_ptr<std::atomic<std::uint64_t>>> frames;
            std::vector<std::unique_ptr<H264PlaybackChannel>> playing;
            for (int i = 0; i < channels; ++i) {
                // Both are held by unique_ptr, so the atomic counter passed as user data keeps its
                // address while the vectors grow.
                playing.push_back(std::make_unique<H264PlaybackChannel>());
                frames.push_back(std::make_unique<std::atomic<std::uint64_t>>(0));
                if (nvr.CreateH264PlaybackChannel(*playing.back(), "cam") != 0 ||
                    playing.back()->AsyncPlay(&FrameCounter::OnPacket, frames.back().get()) != 0) {
                    state.SkipWithError(GetLastErrorMessage());
                    // Stop first so playing sessions leave their write loops; clearing the
                    // channels then closes their connections.
                    recorder.Stop();
                    playing.clear();
                    server.detach();
                    return;
                }
            }
            auto const total = [&] {
                std::uint64_t sum = 0;
                for (auto const& count : frames) {
                    sum += count->load();
                }
                return sum;
            };
            // Waits until every channel has delivered a frame, so the 2 s window measures steady
            // playback rather than startup.
            for (auto const& count : frames) {
                while (count->load() == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
            auto const frames0 = total();
            auto const process0 = ProcessCpu();
            auto const server0 = recorder.ServerCpu();
            auto const start = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(2));
            auto const delivered = total() - frames0;
            // The recorder runs in this process, so its write-loop CPU is taken out: 300 ms of
            // process CPU with 50 ms for the recorder leaves 250 ms, and 500 frames (10 channels,
            // 25 frames/s, 2 s) give 500 µs per frame.
            auto const client = (ProcessCpu() - process0) - (recorder.ServerCpu() - server0);
            state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            state.counters["frames"] = static_cast<double>(delivered);
            state.counters["cpu_us_per_frame"] =
                delivered == 0 ? 0.0 : std::chrono::duration<double, std::micro>(client).count() / delivered;
            // Stop before the block ends so the sessions leave their write loops and can see the
            // channels close.
            recorder.Stop();
        }
        server.join();
    }
}
// One iteration per argument, since each one already sleeps 2 s after setup.
BENCHMARK(ChannelsAt25Fps)->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Writes of the largest packet a record frame carries, until the recorder
// has read them all (the channel's close waits for its queue to drain).
void RecordLargestPackets(benchmark::State& state)
{
    StartSdk();
    // 2097151 is 2^21 − 1 bytes, about 2 MiB, so 100 writes carry about 210 MB.
    constexpr std::size_t size = 2097151;
    constexpr int count = 100;
    std::string const media(size, 'r');
    FloodRecorder recorder;
    for (auto _ : state) {
        // Two connections and no media after a play command: only the arriving record frames
        // matter.
        auto server = recorder.Serve(2, 0, 0);
        // Held by unique_ptr so each can be destroyed at a chosen point inside the iteration.
        auto nvr = std::make_unique<BasaltNVR>();
        auto channel = std::make_unique<GenericRecordChannel>();
        if (BasaltNVR::Create(*nvr, "127.0.0.1", recorder.Port(), "admin", "secret", "dev1", "a") != 0 ||
            nvr->CreateGenericRecordChannel(*channel, "cam") != 0) {
            state.SkipWithError(GetLastErrorMessage());
            server.detach();
            return;
        }
        auto const start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            channel->AsyncWrite(PacketMetadata{}, reinterpret_cast<const unsigned char*>(media.data()), size, nullptr,
                                nullptr);
        }
        // Destroying the channel inside the timed span makes the time include draining its queue
        // to the recorder.
        channel.reset();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Destroying nvr closes its connection too, so both sessions end and server.join()
        // returns.
        nvr.reset();
        server.join();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * count * size));
}
BENCHMARK(RecordLargestPackets)->UseManualTime()->Unit(benchmark::kMillisecond);

// Times GetChannels against a recorder listing 10,000 channels, with all setup outside the loop.
void GetChannelsOfTenThousand(benchmark::State& state)
{
    StartSdk();
    test_recorder::TestRecorder recorder;
    // Each channel gets a distinct id and the same recording span and track.
    std::vector<api::MediaChannel> channels(10000);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        channels[i].set_id("dev1/x/camera-" + std::to_string(i));
        channels[i].set_recording_start_time(1000);
        channels[i].set_recording_end_time(2000000);
        channels[i].add_tracks("device-manager/d/h264/0");
    }
    recorder.SetChannels(std::move(channels));
    BasaltNVR nvr;
    if (BasaltNVR::Create(nvr, "127.0.0.1", recorder.Port(), "admin", "secret", "dev1", "a") != 0) {
        state.SkipWithError(GetLastErrorMessage());
        return;
    }
    // The collection is reused across iterations, and Size is checked each time to catch a short
    // list.
    ChannelInfoCollection list;
    for (auto _ : state) {
        if (nvr.GetChannels(list) != 0 || list.Size() != 10000) {
            state.SkipWithError(GetLastErrorMessage());
            return;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 10000));
}
// Wall-clock time, since each call waits on the recorder's reply.
BENCHMARK(GetChannelsOfTenThousand)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
