// Detail::PlaybackChannel: the engine behind the four playback facades. Its
// own connection, the create and dispose requests, the play commands, the
// sync-id filter and the packet handler.
//
// The program's callbacks and the sync id sit in a state shared with the
// handler on the callback thread and the closing slot on the I/O thread;
// each frame reads them once under the state's mutex and calls outside it.
#pragma once

#include <halvoran/sdk/Types.h>

#include "Connection.h"

#include <halvoran/application/core/MediaType.h>

#include <boost/signals2/connection.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace Halvoran::SDK::Detail {

// The calling thread's next 64-bit sync id.
std::uint64_t GenerateSyncID();

// A random version-4 UUID in its 36-character text form.
std::string GenerateSinkID();

class PlaybackChannel {
public:
    class ConnectionError : public std::runtime_error {
    public:
        ConnectionError() : std::runtime_error("Not connected to BASALT NVR") {}
    };

    PlaybackChannel(const std::string& host, unsigned short port, const std::string& userName,
                    const std::string& password, const std::string& deviceId, const std::string& channelId,
                    Application::Core::MediaType mediaType);
    ~PlaybackChannel();
    PlaybackChannel(const PlaybackChannel&) = delete;
    PlaybackChannel& operator=(const PlaybackChannel&) = delete;

    void OnPlayback(PlaybackFunc func, void* userData);
    void OnError(ErrorFunc func);
    void AsyncPlay(const PlaybackOptions& options);
    void Pause(bool paused);
    void Seek(std::uint64_t timeMs);
    void ChangeDirection(Direction direction);
    void ChangeSpeed(int speed);
    void Close() noexcept;

    // Whether the calling thread is one of this channel's own.
    bool OnOwnThread() const;

    struct State;

private:
    std::shared_ptr<SyncWebSocketClient> OpenClient() const;

    std::shared_ptr<State> m_state;
    std::string m_deviceId;
    std::string m_channelId;
    std::string m_sinkId;
    Application::Core::MediaType m_mediaType;
    std::unique_ptr<Connection> m_connection;
    boost::signals2::scoped_connection m_closingSlot;
};

} // namespace Halvoran::SDK::Detail
