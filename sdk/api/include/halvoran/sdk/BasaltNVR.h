// BasaltNVR: the program's handle on one recorder, with the channel list
// types. Create opens one authenticated session with its own I/O thread;
// each channel made from the handle opens a session of its own and may
// outlive the handle.
//
// A handle, a ChannelInfo and a ChannelInfoCollection are used by one thread
// at a time; the handle must not be destroyed while another thread is inside
// one of its operations.
#pragma once

#include <halvoran/sdk/Export.h>
#include <halvoran/sdk/Types.h>

namespace Halvoran::SDK {

class H264PlaybackChannel;
class MJPEGPlaybackChannel;
class AACPlaybackChannel;
class GenericPlaybackChannel;
class H264RecordChannel;
class MJPEGRecordChannel;
class AACRecordChannel;
class GenericRecordChannel;
class TimelineQueryChannel;

class NVRLINK_API ChannelInfo {
public:
    // A null id reads as "".
    ChannelInfo(const char* id, unsigned long long start, unsigned long long end, bool active);
    ChannelInfo(const ChannelInfo& other);
    ChannelInfo& operator=(const ChannelInfo& other);
    ~ChannelInfo();

    const char* GetID() const;
    MediaType GetMediaType() const;
    unsigned long long GetRecordingStartTime() const;
    unsigned long long GetRecordingEndTime() const;
    bool IsActive() const;
    int TrackCount() const;
    // "" for an index outside [0, TrackCount()).
    const char* GetTrack(int index) const;
    // Appends the track; the media type follows the first track. A null
    // track is ignored.
    void AddTrack(const char* track);

private:
    struct Record;
    Record* m_record;
};

class NVRLINK_API ChannelInfoCollection {
public:
    ChannelInfoCollection();
    ~ChannelInfoCollection();
    ChannelInfoCollection(const ChannelInfoCollection&) = delete;
    ChannelInfoCollection& operator=(const ChannelInfoCollection&) = delete;

    int Size() const;
    // Null for an index outside [0, Size()).
    const ChannelInfo* At(int index) const;
    void Clear();
    void PushBack(const ChannelInfo& info);

private:
    struct Entries;
    Entries* m_entries;
};

class NVRLINK_API BasaltNVR {
public:
    class Impl;

    // An empty handle; clears the calling thread's error text.
    BasaltNVR();
    ~BasaltNVR();
    BasaltNVR(const BasaltNVR&) = delete;
    BasaltNVR& operator=(const BasaltNVR&) = delete;

    // Connects and logs in; the texts are copied. 0, 1, 3 or 4.
    static int Create(BasaltNVR& nvr, const char* host, unsigned short port, const char* userName,
                      const char* password, const char* deviceId, const char* deviceAddress);
    // As Create, but throws. A handle that held a connection keeps it when
    // the new one fails and drops it once the new one is open.
    void Initialise(const char* host, unsigned short port, const char* userName, const char* password,
                    const char* deviceId, const char* deviceAddress);

    // The recorder's channels of this handle's device id. 0, 1, 2 or 3.
    int GetChannels(ChannelInfoCollection& channels) const;

    int CreateH264PlaybackChannel(H264PlaybackChannel& channel, const char* channelId) const;
    int CreateMJPEGPlaybackChannel(MJPEGPlaybackChannel& channel, const char* channelId) const;
    int CreateAACPlaybackChannel(AACPlaybackChannel& channel, const char* channelId) const;
    int CreateGenericPlaybackChannel(GenericPlaybackChannel& channel, const char* channelId) const;

    // The first record channel registers the SDK as a device on the recorder.
    int CreateH264RecordChannel(H264RecordChannel& channel, const char* channelId) const;
    int CreateMJPEGRecordChannel(MJPEGRecordChannel& channel, const char* channelId) const;
    int CreateAACRecordChannel(AACRecordChannel& channel, const char* channelId) const;
    int CreateGenericRecordChannel(GenericRecordChannel& channel, const char* channelId) const;

    int CreateTimelineQueryChannel(TimelineQueryChannel& channel, const char* channelId, MediaType mediaType) const;

private:
    Impl* m_impl;
};

} // namespace Halvoran::SDK
