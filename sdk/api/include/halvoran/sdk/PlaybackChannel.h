// Playback channels: stream one recorded channel back to the program.
//
// Each channel owns its own connection and threads. PlaybackFunc runs on
// the channel's callback thread, one packet at a time in arrival order, with
// bytes valid only during the call; ErrorFunc runs once on the channel's I/O
// thread when the connection ends by itself, after which commands return 3.
// Nothing reconnects. A channel may be destroyed from inside its own
// callbacks; its teardown then finishes on a thread of its own.
#pragma once

#include <halvoran/sdk/Export.h>
#include <halvoran/sdk/Types.h>

namespace Halvoran::SDK {

namespace Detail {
class PlaybackChannel;
}

#define NVRLINK_PLAYBACK_CHANNEL(ClassName)                                                                    \
    class NVRLINK_API ClassName {                                                                                \
    public:                                                                                                      \
        ClassName();                                                                                             \
        ~ClassName();                                                                                            \
        ClassName(const ClassName&) = delete;                                                                    \
        ClassName& operator=(const ClassName&) = delete;                                                         \
                                                                                                                 \
        /* Connects and creates the channel on the recorder; throws. */                                         \
        void Initialize(const char* host, unsigned short port, const char* userName, const char* password,       \
                        const char* deviceId, const char* channelId);                                            \
        int OnPlayback(PlaybackFunc func, void* userData);                                                       \
        int OnError(ErrorFunc func);                                                                             \
        /* A null func keeps the callback stored before. */                                                      \
        int AsyncPlay(PlaybackFunc func, void* userData);                                                        \
        int AsyncPlay(const PlaybackOptions& options, PlaybackFunc func, void* userData);                         \
        int Pause(bool pause);                                                                                   \
        int Seek(TimeType time);                                                                                 \
        int ChangeDirection(Direction direction);                                                                \
        int ChangeSpeed(SpeedValue speed);                                                                       \
                                                                                                                 \
    private:                                                                                                     \
        Detail::PlaybackChannel* m_impl;                                                                         \
    }

NVRLINK_PLAYBACK_CHANNEL(H264PlaybackChannel);
NVRLINK_PLAYBACK_CHANNEL(MJPEGPlaybackChannel);
NVRLINK_PLAYBACK_CHANNEL(AACPlaybackChannel);
NVRLINK_PLAYBACK_CHANNEL(GenericPlaybackChannel);

#undef NVRLINK_PLAYBACK_CHANNEL

} // namespace Halvoran::SDK
