/* The recorder SDK for C: initialise, connect to one recorder and play back
 * one H.264 channel of it. Every function forwards to the C++ SDK on one of
 * two process-wide objects (a recorder handle and an H.264 playback channel,
 * both empty until created) and returns its result code unchanged:
 * 0 success, 1 other failure, 2 not created yet, 3 connection refused or
 * lost, 4 login refused. After 1, 3 or 4, Halvoran_SDK_GetLastErrorMessage
 * on the same thread gives the reason.
 *
 * The packet callback runs on the channel's receiving thread with bytes
 * valid only during the call; the error callback runs on the channel's I/O
 * thread and receives the user data given to PlaybackChannel_OnPlayback.
 * At exit the channel is torn down before the recorder connection. */
#ifndef HALVORAN_NVRLINKC_H
#define HALVORAN_NVRLINKC_H

#include <halvoran/ExportC.h>

#ifdef __cplusplus
#include <halvoran/sdk/Types.h>

typedef Halvoran::SDK::PlaybackOptions PlaybackOptions;
typedef Halvoran::SDK::PacketMetadata PacketMetadata;
typedef Halvoran::SDK::Direction Direction;
typedef Halvoran::SDK::PlaybackFunc PlaybackFunc;
typedef Halvoran::SDK::ErrorFunc ErrorFunc;

extern "C" {
#else
#include <stdbool.h>
#include <stdint.h>

/* The SDK's own layouts. Times in milliseconds since 1970-01-01 UTC. */
typedef struct PacketMetadata {
    uint64_t timestamp;
    uint64_t duration;
    int32_t width;
    int32_t height;
    int32_t frameRate;
    int32_t bitrate;
    int32_t bitsPerSample;
    int32_t flags;
} PacketMetadata;

/* flags: bit 0 plays backward, bit 1 asks for rate control. A start or end
 * of 0 is left out of the play command. */
typedef struct PlaybackOptions {
    uint64_t startTime;
    uint64_t endTime;
    int32_t flags;
} PlaybackOptions;

/* Any value other than Forward plays backward. */
typedef enum Direction { Forward = 0, Backward = 1 } Direction;

typedef void (*PlaybackFunc)(PacketMetadata metadata, const unsigned char* data, unsigned int length,
                             void* userData);
typedef void (*ErrorFunc)(const char* text, void* userData);
#endif

/* Logs to "./log", configuration in "./Config". 0 or 1. */
NVRLINK_C_API int Halvoran_SDK_InitializeSDK(void);
/* The texts are copied. 0, 1, 3 or 4. */
NVRLINK_C_API int Halvoran_SDK_BasaltNVR_Create(const char* host, unsigned short port, const char* user,
                                                const char* password, const char* deviceId,
                                                const char* deviceAddress);
/* Never null; valid until this thread's text next changes. */
NVRLINK_C_API const char* Halvoran_SDK_GetLastErrorMessage(void);
NVRLINK_C_API int BasaltNVR_CreateH264PlaybackChannel(const char* channelId);
NVRLINK_C_API int PlaybackChannel_OnPlayback(PlaybackFunc func, void* userData);
NVRLINK_C_API int PlaybackChannel_OnError(ErrorFunc func);
/* Start 0, end the latest time, flags 0. */
NVRLINK_C_API PlaybackOptions Halvoran_SDK_DefaultPlaybackOptions(void);
/* Plays with the callback of PlaybackChannel_OnPlayback; the record is
 * copied. A null pointer gives 1. */
NVRLINK_C_API int PlaybackChannel_AsyncPlay(const PlaybackOptions* options);
NVRLINK_C_API int PlaybackChannel_Pause(bool pause);
NVRLINK_C_API int PlaybackChannel_ChangeDirection(Direction direction);
NVRLINK_C_API int PlaybackChannel_Seek(unsigned long long timeMs);
NVRLINK_C_API int PlaybackChannel_ChangeSpeed(int speed);

#ifdef __cplusplus
}
#endif

#endif
