// TimelineQueryChannel: asks the recorder which stretches of one recorded
// channel hold recordings. One query per channel: the ranges arrive one by
// one in TimeRangeFunc, then QueryCompleteFunc runs, both on the channel's
// callback thread; after completion the channel takes no further query.
// ErrorFunc runs once on the I/O thread when the connection ends by itself.
#pragma once

#include <halvoran/sdk/Export.h>
#include <halvoran/sdk/Types.h>

namespace Halvoran::SDK {

namespace Detail {
class TimelineQueryChannel;
}

class NVRLINK_API TimelineQueryChannel {
public:
    TimelineQueryChannel();
    ~TimelineQueryChannel();
    TimelineQueryChannel(const TimelineQueryChannel&) = delete;
    TimelineQueryChannel& operator=(const TimelineQueryChannel&) = delete;

    // Connects and creates the channel on the recorder; throws, also for a
    // media type outside Generic to AAC.
    void Initialize(const char* host, unsigned short port, const char* userName, const char* password,
                    const char* deviceId, const char* channelId, MediaType mediaType);
    // The range and completion callbacks must not be null (1); the error
    // callback may be. 0, 1, 2 or 3.
    int AsyncQuery(TimeRangeFunc onRange, QueryCompleteFunc onComplete, void* userData, ErrorFunc onError);

private:
    Detail::TimelineQueryChannel* m_impl;
};

} // namespace Halvoran::SDK
