// Record channels: push the program's media into the recorder.
//
// Each write wraps one packet in one frame without copying its bytes; the
// bytes must stay valid and unchanged until the write-done callback, which
// runs exactly once for every write that returned 0 or failed after the
// connection check: on the channel's I/O thread once the frame is written
// or dropped, or on the calling thread when it was refused. A write waits
// up to 5 s while five frames are queued. After the connection ends by
// itself, writes return 3; nothing reconnects.
//
// H264RecordChannel checks each unit's start code and NAL unit type and the
// order SPS, PPS, I-frame, then P-frames (code 5 when a check fails).
#pragma once

#include <halvoran/sdk/Export.h>
#include <halvoran/sdk/Types.h>

namespace Halvoran::SDK {

namespace Detail {
class RecordChannel;
struct H264RecordState;
} // namespace Detail

#define NVRLINK_RECORD_CHANNEL_COMMON(ClassName)                                                               \
public:                                                                                                          \
    ClassName();                                                                                                 \
    ~ClassName();                                                                                                \
    ClassName(const ClassName&) = delete;                                                                        \
    ClassName& operator=(const ClassName&) = delete;                                                             \
    /* Connects and creates the channel on the recorder; throws. */                                             \
    void Initialize(const char* host, unsigned short port, const char* userName, const char* password,           \
                    const char* deviceId, const char* channelId)

class NVRLINK_API MJPEGRecordChannel {
    NVRLINK_RECORD_CHANNEL_COMMON(MJPEGRecordChannel);
    int AsyncWrite(PacketMetadata metadata, const unsigned char* data, unsigned int length,
                   WriteCompleteFunc done, void* userData);

private:
    Detail::RecordChannel* m_impl;
};

class NVRLINK_API AACRecordChannel {
    NVRLINK_RECORD_CHANNEL_COMMON(AACRecordChannel);
    int AsyncWrite(PacketMetadata metadata, const unsigned char* data, unsigned int length,
                   WriteCompleteFunc done, void* userData);

private:
    Detail::RecordChannel* m_impl;
};

class NVRLINK_API GenericRecordChannel {
    NVRLINK_RECORD_CHANNEL_COMMON(GenericRecordChannel);
    int AsyncWrite(PacketMetadata metadata, const unsigned char* data, unsigned int length,
                   WriteCompleteFunc done, void* userData);

private:
    Detail::RecordChannel* m_impl;
};

class NVRLINK_API H264RecordChannel {
    NVRLINK_RECORD_CHANNEL_COMMON(H264RecordChannel);
    int AsyncWriteSPS(PacketMetadata metadata, const unsigned char* data, unsigned int length,
                      WriteCompleteFunc done, void* userData);
    int AsyncWritePPS(PacketMetadata metadata, const unsigned char* data, unsigned int length,
                      WriteCompleteFunc done, void* userData);
    int AsyncWriteIFrame(PacketMetadata metadata, const unsigned char* data, unsigned int length,
                         WriteCompleteFunc done, void* userData);
    int AsyncWritePFrame(PacketMetadata metadata, const unsigned char* data, unsigned int length,
                         WriteCompleteFunc done, void* userData);

private:
    Detail::H264RecordState* m_impl;
};

#undef NVRLINK_RECORD_CHANNEL_COMMON

} // namespace Halvoran::SDK
