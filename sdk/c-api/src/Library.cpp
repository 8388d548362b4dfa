#include <halvoran/NvrLinkC.h>

#include <halvoran/sdk/BasaltNVR.h>
#include <halvoran/sdk/PlaybackChannel.h>
#include <halvoran/sdk/Sdk.h>

#include <cstdlib>
#include <new>

// The two process-wide objects, in this order: constructed at load, so
// destroyed at exit channel first, before the connection it was made from.
NVRLINK_C_API Halvoran::SDK::BasaltNVR nvr;
NVRLINK_C_API Halvoran::SDK::H264PlaybackChannel playbackChannel;

namespace {

// A null options record is refused here, before the SDK, so this layer
// keeps that one text itself; it is the thread's text until the SDK next
// reports a failure on the thread.
constexpr const char* kNullOptions =
    "Error in H264PlaybackChannel::AsyncPlay(const PlaybackOptions&,PlaybackFunc,void*): "
    "options pointer is null";
thread_local bool t_nullOptionsNewest = false;

// The SDK builds process-wide services (platform, log, I/O support) on
// first use, after this library's two objects were registered for
// destruction, so at exit those services would die first while the objects
// still need them to close their connections. Each successful creating
// call therefore registers an exit handler that empties both objects,
// channel first; handlers registered later run earlier, before anything
// the SDK built up to that call.
void ReleaseAtExit()
{
    playbackChannel.~H264PlaybackChannel();
    new (&playbackChannel) Halvoran::SDK::H264PlaybackChannel();
    nvr.~BasaltNVR();
    new (&nvr) Halvoran::SDK::BasaltNVR();
}

template <int Call>
int ReleasedAtExit(int code)
{
    static bool registered = false;
    if (code == 0 && !registered) {
        registered = std::atexit(&ReleaseAtExit) == 0;
    }
    return code;
}

int Forward(int code)
{
    if (code != 0 && code != 2) {
        t_nullOptionsNewest = false;
    }
    return code;
}

} // namespace

extern "C" {

int Halvoran_SDK_InitializeSDK(void)
{
    return ReleasedAtExit<0>(Forward(Halvoran::SDK::InitializeSDK("./log", "./config")));
}

int Halvoran_SDK_BasaltNVR_Create(const char* host, unsigned short port, const char* user, const char* password,
                                  const char* deviceId, const char* deviceAddress)
{
    return ReleasedAtExit<1>(
        Forward(Halvoran::SDK::BasaltNVR::Create(nvr, host, port, user, password, deviceId, deviceAddress)));
}

const char* Halvoran_SDK_GetLastErrorMessage(void)
{
    return t_nullOptionsNewest ? kNullOptions : Halvoran::SDK::GetLastErrorMessage();
}

int BasaltNVR_CreateH264PlaybackChannel(const char* channelId)
{
    return ReleasedAtExit<2>(Forward(nvr.CreateH264PlaybackChannel(playbackChannel, channelId)));
}

int PlaybackChannel_OnPlayback(PlaybackFunc func, void* userData)
{
    return Forward(playbackChannel.OnPlayback(func, userData));
}

int PlaybackChannel_OnError(ErrorFunc func) { return Forward(playbackChannel.OnError(func)); }

PlaybackOptions Halvoran_SDK_DefaultPlaybackOptions(void) { return Halvoran::SDK::DefaultPlaybackOptions(); }

int PlaybackChannel_AsyncPlay(const PlaybackOptions* options)
{
    if (options == nullptr) {
        t_nullOptionsNewest = true;
        return 1;
    }
    const PlaybackOptions copy = *options;
    return Forward(playbackChannel.AsyncPlay(copy, nullptr, nullptr));
}

int PlaybackChannel_Pause(bool pause) { return Forward(playbackChannel.Pause(pause)); }

int PlaybackChannel_ChangeDirection(Direction direction) { return Forward(playbackChannel.ChangeDirection(direction)); }

int PlaybackChannel_Seek(unsigned long long timeMs) { return Forward(playbackChannel.Seek(timeMs)); }

int PlaybackChannel_ChangeSpeed(int speed) { return Forward(playbackChannel.ChangeSpeed(speed)); }

} // extern "C"
