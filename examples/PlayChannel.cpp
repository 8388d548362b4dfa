// Connects to a recorder, lists its channels and plays one back, printing
// one line per packet.
//
//   nvrlink_example_play host port user password device-id [channel [seconds]]
//
// Without a channel the first listed one plays. Playback runs for the given
// seconds (10 by default) or until the connection ends.
#include <halvoran/sdk/BasaltNVR.h>
#include <halvoran/sdk/PlaybackChannel.h>
#include <halvoran/sdk/Sdk.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

using namespace Halvoran::SDK;

std::mutex mutex;
std::condition_variable stopped;
bool lost = false;

void OnPacket(PacketMetadata metadata, const unsigned char*, unsigned int length, void*)
{
    std::printf("packet time=%llu ms length=%u flags=%d size=%dx%d\n",
                static_cast<unsigned long long>(metadata.timestamp), length, metadata.flags, metadata.width,
                metadata.height);
}

void OnError(const char* text, void*)
{
    std::fprintf(stderr, "connection ended: %s\n", text);
    std::lock_guard lock(mutex);
    lost = true;
    stopped.notify_all();
}

int Failed(const char* what, int code)
{
    std::fprintf(stderr, "%s failed (%d): %s\n", what, code, GetLastErrorMessage());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s host port user password device-id [channel [seconds]]\n", argv[0]);
        return 2;
    }
    // Each line goes out as it is printed: a program ended by a signal, its
    // output in a file or pipe, keeps every line it printed.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    auto const port = static_cast<unsigned short>(std::atoi(argv[2]));
    int const seconds = argc > 7 ? std::atoi(argv[7]) : 10;

    if (int code = InitializeSDK("./log", "./config"); code != 0) {
        return Failed("InitializeSDK", code);
    }
    BasaltNVR nvr;
    if (int code = BasaltNVR::Create(nvr, argv[1], port, argv[3], argv[4], argv[5], "127.0.0.1"); code != 0) {
        return Failed("BasaltNVR::Create", code);
    }
    ChannelInfoCollection channels;
    if (int code = nvr.GetChannels(channels); code != 0) {
        return Failed("GetChannels", code);
    }
    for (int i = 0; i < channels.Size(); ++i) {
        auto const* info = channels.At(i);
        std::printf("channel %s type=%d recorded %llu..%llu%s\n", info->GetID(), info->GetMediaType(),
                    info->GetRecordingStartTime(), info->GetRecordingEndTime(), info->IsActive() ? " active" : "");
    }
    std::string channelId = argc > 6 ? argv[6] : (channels.Size() > 0 ? channels.At(0)->GetID() : "");
    if (channelId.empty()) {
        std::fprintf(stderr, "no channel to play\n");
        return 1;
    }

    H264PlaybackChannel playback;
    if (int code = nvr.CreateH264PlaybackChannel(playback, channelId.c_str()); code != 0) {
        return Failed("CreateH264PlaybackChannel", code);
    }
    playback.OnError(&OnError);
    if (int code = playback.AsyncPlay(&OnPacket, nullptr); code != 0) {
        return Failed("AsyncPlay", code);
    }
    bool ended;
    {
        std::unique_lock lock(mutex);
        ended = stopped.wait_for(lock, std::chrono::seconds(seconds), [] { return lost; });
    }
    // Pausing stops the recorder's pushing before the channel closes on
    // return (then the recorder connection): a packet that arrived while the
    // connection ends would find no one to take it, here or in the next
    // program that plays.
    if (!ended) {
        playback.Pause(true);
    }
    return 0;
}
