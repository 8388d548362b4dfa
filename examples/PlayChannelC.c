/* Connects to a recorder and plays one H.264 channel back through the C
 * interface, printing one line per packet.
 *
 *   nvrlink_example_play_c host port user password device-id channel [seconds]
 *
 * Playback runs for the given seconds (10 by default) or until the
 * connection ends. */
#include <halvoran/NvrLinkC.h>

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static atomic_int lost;

static void OnPacket(PacketMetadata metadata, const unsigned char* data, unsigned int length, void* userData)
{
    (void)data;
    (void)userData;
    printf("packet time=%llu ms length=%u flags=%d\n", (unsigned long long)metadata.timestamp, length,
           metadata.flags);
    fflush(stdout);
}

static void OnError(const char* text, void* userData)
{
    (void)userData;
    fprintf(stderr, "connection ended: %s\n", text);
    lost = 1;
}

/* Seconds on a clock that no change of the system time moves. */
static double Now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static int Failed(const char* what, int code)
{
    fprintf(stderr, "%s failed (%d): %s\n", what, code, Halvoran_SDK_GetLastErrorMessage());
    return 1;
}

int main(int argc, char** argv)
{
    PlaybackOptions options;
    int code;
    int seconds;
    double end;
    if (argc < 7) {
        fprintf(stderr, "usage: %s host port user password device-id channel [seconds]\n", argv[0]);
        return 2;
    }
    seconds = argc > 7 ? atoi(argv[7]) : 10;
    if ((code = Halvoran_SDK_InitializeSDK()) != 0) {
        return Failed("Halvoran_SDK_InitializeSDK", code);
    }
    code = Halvoran_SDK_BasaltNVR_Create(argv[1], (unsigned short)atoi(argv[2]), argv[3], argv[4], argv[5],
                                         "127.0.0.1");
    if (code != 0) {
        return Failed("Halvoran_SDK_BasaltNVR_Create", code);
    }
    if ((code = BasaltNVR_CreateH264PlaybackChannel(argv[6])) != 0) {
        return Failed("BasaltNVR_CreateH264PlaybackChannel", code);
    }
    PlaybackChannel_OnPlayback(OnPacket, NULL);
    PlaybackChannel_OnError(OnError);
    options = Halvoran_SDK_DefaultPlaybackOptions();
    if ((code = PlaybackChannel_AsyncPlay(&options)) != 0) {
        return Failed("PlaybackChannel_AsyncPlay", code);
    }
    /* The callbacks run on the SDK's threads; this one only waits. */
    end = Now() + seconds;
    while (!lost && Now() < end) {
        struct timespec tick = {0, 100000000};
        nanosleep(&tick, NULL);
    }
    /* Pausing stops the recorder's pushing before the channel closes at
     * exit: a packet that arrived while the connection ends would find no
     * one to take it, here or in the next program that plays. */
    if (!lost) {
        PlaybackChannel_Pause(true);
    }
    return 0;
}
