// A C++ consumer that uses Boost.Asio itself, in a configuration of its own
// (built with BOOST_ASIO_ENABLE_HANDLER_TRACKING, its Asio hidden), while
// the SDK plays the test recorder's channel on its threads: the SDK's own
// Asio must stay apart from the program's.
//
//   player host port
#include <halvoran/sdk/BasaltNVR.h>
#include <halvoran/sdk/PlaybackChannel.h>
#include <halvoran/sdk/Sdk.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using namespace Halvoran::SDK;

std::atomic<int> packets{0};

void OnPacket(PacketMetadata, const unsigned char*, unsigned int, void*) { ++packets; }

int Failed(const char* what, int code)
{
    std::fprintf(stderr, "%s failed (%d): %s\n", what, code, GetLastErrorMessage());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s host port\n", argv[0]);
        return 2;
    }
    if (int code = InitializeSDK("./log", "./Config"); code != 0) {
        return Failed("InitializeSDK", code);
    }
    BasaltNVR nvr;
    auto const port = static_cast<unsigned short>(std::atoi(argv[2]));
    if (int code = BasaltNVR::Create(nvr, argv[1], port, "admin", "secret", "dev1", "127.0.0.1"); code != 0) {
        return Failed("BasaltNVR::Create", code);
    }
    H264PlaybackChannel playback;
    if (int code = nvr.CreateH264PlaybackChannel(playback, "cam"); code != 0) {
        return Failed("CreateH264PlaybackChannel", code);
    }
    if (int code = playback.AsyncPlay(&OnPacket, nullptr); code != 0) {
        return Failed("AsyncPlay", code);
    }

    // The program's own timer looks every 20 ms, for at most 5 s, for a few
    // packets (the recorder sends one every 40 ms).
    boost::asio::io_context context;
    boost::asio::steady_timer timer(context);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int ticks = 0;
    std::function<void(boost::system::error_code)> look = [&](boost::system::error_code) {
        ++ticks;
        if (packets < 3 && std::chrono::steady_clock::now() < deadline) {
            timer.expires_after(std::chrono::milliseconds(20));
            timer.async_wait(look);
        }
    };
    timer.expires_after(std::chrono::milliseconds(20));
    timer.async_wait(look);
    context.run();

    playback.Pause(true);
    std::printf("%d packets, %d ticks\n", packets.load(), ticks);
    return packets >= 3 && ticks > 0 ? 0 : 1;
}
