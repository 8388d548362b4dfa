/*
 * Sends media from the program to the recorder for recording. Each record facade owns a
 * Detail::RecordChannel engine with its own Connection, which asks the recorder for a recording
 * channel when it is built and disposes of it on close. Each write wraps the caller's bytes in an
 * NvrLinkWriteBuffer: a protobuf MediaPacket and an encoded header are built in front of the
 * payload, and the three parts are written as one gathered message, with the program's done
 * callback getting its buffer back once the write buffer is released. The H.264 facade adds
 * ordering and start-code checks, kept in an H264RecordState, before each write.
 */
#include <halvoran/sdk/RecordChannel.h>

#include "BasaltNVRImpl.h"
#include "ErrorMessage.h"
#include "RecordChannelImpl.h"

#include <halvoran/sdk/BasaltNVR.h>
#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include <utility>

namespace Halvoran::SDK {

namespace Api = Halvoran::WebSocketApi;
namespace Core = Halvoran::Application::Core;
namespace Ws = Halvoran::Modules::WebSocketSDK;

namespace Detail {

namespace {

// Media command ids for recording; playback in PlaybackChannel.cpp uses 4 to 11 in the same class.
constexpr std::uint16_t kCreateRecording = 1;
constexpr std::uint16_t kDisposeRecording = 2;
constexpr std::uint16_t kRecordingMediaPacket = 3;
// Clock frequency stamped into every packet's media description, whatever the media type.
constexpr std::int32_t kClockFrequency = 90000;

} // namespace

// The write buffer keeps a pointer to the caller's bytes and copies none of them, so the caller
// must leave them untouched until done hands them back.
NvrLinkWriteBuffer::NvrLinkWriteBuffer(const std::string& channelId, Core::MediaMajor major, Core::MediaType type,
                                       const PacketMetadata& metadata, const unsigned char* data,
                                       unsigned int length, WriteCompleteFunc done, void* userData)
    : m_data(data), m_length(length), m_done(done), m_userData(userData)
{
    // A length above kMaxLength and any exception from Build both pass through the catch below, so
    // done runs once whether construction succeeds (later, from the destructor) or fails (here).
    try {
        if (length > kMaxLength) {
            throw std::runtime_error("Data buffer is too large");
        }
        Build(channelId, major, type, metadata);
    } catch (...) {
        // The destructor will not run: hand the bytes back now.
        if (m_done != nullptr) {
            m_done(m_data, m_length, m_userData);
        }
        throw;
    }
}

void NvrLinkWriteBuffer::Build(const std::string& channelId, Core::MediaMajor major, Core::MediaType type,
                               const PacketMetadata& metadata)
{
    Api::MediaPacket packet;
    packet.set_packet_flags(static_cast<Api::MediaPacketFlags>(metadata.flags));
    // Milliseconds become nanoseconds: a timestamp of 1500 is sent as 1,500,000,000.
    packet.set_time_as_ns_from_epoch(metadata.timestamp * 1000000u);
    packet.set_source_id(channelId);
    packet.set_duration(metadata.duration);
    // packet_length is the size of the payload that follows the message, not the size of the
    // protobuf message itself.
    packet.set_packet_length(m_length);
    auto* description = packet.mutable_media_description();
    description->set_media_type(static_cast<Api::MediaType>(type));
    description->set_bit_per_sample(metadata.bitsPerSample);
    // Frame rate is sent in tenths, computed in unsigned arithmetic: 25 becomes 250.
    description->set_frame_rate_x10(static_cast<std::int32_t>(static_cast<std::uint32_t>(metadata.frameRate) * 10u));
    description->set_width(metadata.width);
    description->set_height(metadata.height);
    description->set_bitrate(metadata.bitrate);
    description->set_clock_frequency(kClockFrequency);
    description->set_major_type(static_cast<Api::MediaMajor>(major));
    // Sized exactly from ByteSizeLong; when that size is zero, serialisation is skipped and a null
    // buffer stands for the empty message below.
    m_packet.resize(packet.ByteSizeLong());
    if (!m_packet.empty()) {
        packet.SerializeToArray(m_packet.data(), static_cast<int>(m_packet.size()));
    }
    Ws::WebSocketHeader header;
    header.CommandClass = Ws::CommandClass::Media;
    header.CommandId = kRecordingMediaPacket;
    header.MessageSequence = 0;
    // The header's message length covers only the serialised packet; the caller's payload travels
    // after it as additional data.
    m_header = Ws::EncodeHeader(header, static_cast<std::uint32_t>(m_packet.size()), Ws::kProtobufSerialiser, 0);
    // Header, message and payload are kept as three buffers for one gathered write; all of them
    // point into this object or into the caller's memory, so this object must outlive the write.
    m_buffers = {boost::asio::const_buffer(m_header.data(), m_header.size()),
                 boost::asio::const_buffer(m_packet.empty() ? nullptr : m_packet.data(), m_packet.size()),
                 boost::asio::const_buffer(m_data, m_length)};
}

// Runs when the last owner of the write buffer releases it, and gives the caller its bytes back
// through done.
NvrLinkWriteBuffer::~NvrLinkWriteBuffer()
{
    if (m_done != nullptr) {
        m_done(m_data, m_length, m_userData);
    }
}

RecordChannel::RecordChannel(const std::string& host, unsigned short port, const std::string& userName,
                             const std::string& password, const std::string& deviceId, const std::string& channelId,
                             Core::MediaMajor major, Core::MediaType type)
    : m_flags(std::make_shared<Flags>()), m_deviceId(deviceId), m_channelId(channelId), m_major(major), m_type(type),
      m_connection(std::make_unique<Connection>(host, port, userName, password, "RecordChannel"))
{
    // Unlike playback, the closing slot only marks the flags closed: record channels have no error
    // callback, and every later write fails with ConnectionError instead.
    m_closingSlot = m_connection->Session().OnClosing()->connect(
        [flags = m_flags](const std::string&, const std::string&) { flags->closed = true; });
    Api::CreateRecordingChannelRequest request;
    request.set_device_id(m_deviceId);
    request.set_source_id(m_channelId);
    request.set_media_type(static_cast<Api::MediaType>(m_type));
    // Waits up to 5 s for the recorder to accept the channel.
    auto reply = m_connection->Client()->GetProtobufResponse<Api::CreateRecordingChannelResponse>(
        CommandClass::Media, kCreateRecording, request, 5000);
    // A throwing constructor gets no destructor call, so Close sends the dispose request and shuts
    // the connection down before the error propagates.
    if (!reply || !reply->success()) {
        Close();
        throw std::runtime_error("Failed to create recording channel");
    }
}

RecordChannel::~RecordChannel() { Close(); }

void RecordChannel::Close() noexcept
{
    // Only the first call, whether from a failed constructor, the destructor or the program, gets
    // past here.
    if (m_flags->closing.exchange(true)) {
        return;
    }
    // The dispose request waits at most 5 s and is skipped once the session has closed; the slot
    // is dropped only after Shutdown has joined the I/O thread.
    m_connection->DisposeAndShutdown<Api::DisposeRecordingChannelResponse>(
        kDisposeRecording, Api::DisposeRecordingChannelRequest(), !m_flags->closed);
    m_closingSlot.disconnect();
}

void RecordChannel::AsyncWrite(const PacketMetadata& metadata, const unsigned char* data, unsigned int length,
                               WriteCompleteFunc done, void* userData)
{
    // These checks throw before the write buffer exists, so done is not called for them; only
    // failures from the buffer's construction onward hand the bytes back.
    auto client = m_connection->Client();
    if (m_flags->closed || !client) {
        throw ConnectionError();
    }
    // Null data with length 0 is accepted and sent as an empty payload.
    if (data == nullptr && length != 0) {
        throw std::invalid_argument("data pointer is null");
    }
    // The client takes a share of the write buffer, so done runs only once the client's last share
    // is released.
    client->AsyncWrite(
        std::make_shared<NvrLinkWriteBuffer>(m_channelId, m_major, m_type, metadata, data, length, done, userData),
        5000);
}

namespace {

// Flags substituted when the program passes 0 to a non-H.264 write; the H.264 writes pass their
// own defaults per unit type.
constexpr std::int32_t kDefaultFlags = 0x0F;

// Same mapping as the playback facades: ConnectionError is caught before std::exception, of which
// it is a kind, so it yields 3 rather than 1.
template <typename Call>
int WriteCall(const char* prefix, Call&& call)
{
    try {
        call();
        return Success;
    } catch (const RecordChannel::ConnectionError& error) {
        return Fail(ConnectionFailure, prefix, error.what());
    } catch (const std::exception& error) {
        return Fail(Failure, prefix, error.what());
    }
}

// Text turns a null argument into invalid_argument before any connection is opened.
RecordChannel* NewEngine(const char* host, unsigned short port, const char* userName, const char* password,
                         const char* deviceId, const char* channelId, Core::MediaMajor major, Core::MediaType type)
{
    return new RecordChannel(Text(host, "host"), port, Text(userName, "user name"), Text(password, "password"),
                             Text(deviceId, "device id"), Text(channelId, "channel id"), major, type);
}

// The H.264 checks of one unit: its place in the order, the four-byte
// start code and the NAL unit type of the first unit. Empty when it passes.
const char* CheckH264(const H264RecordState& state, int unitType, const unsigned char* data, unsigned int length)
{
    // Ordering is checked first: an I-frame needs both an SPS and a PPS written earlier, and a
    // P-frame needs an earlier I-frame; SPS and PPS may be written at any time.
    if (unitType == 5 && !(state.spsWritten && state.ppsWritten)) {
        return "SPS and PPS must be written before an I-frame";
    }
    if (unitType == 1 && !state.iFrameWritten) {
        return "An I-frame must be written before any P-frames";
    }
    // Fewer than five bytes cannot hold a start code and a unit header.
    if (length < 5 || data[0] != 0 || data[1] != 0 || data[2] != 0 || data[3] != 1) {
        return "H.264 data must begin with NAL start code";
    }
    // The low five bits of the byte after the start code must equal the unit type: 00 00 00 01 65
    // passes as an I-frame because 0x65 & 0x1F is 5, and 00 00 00 01 41 passes as a P-frame
    // because 0x41 & 0x1F is 1. Only the first unit in the buffer is checked.
    if ((data[4] & 0x1F) != unitType) {
        switch (unitType) {
        case 7:
            return "SPS must have NAL unit type of 7";
        case 8:
            return "PPS must have NAL unit type of 8";
        case 5:
            return "I-frame must have NAL unit type of 5";
        default:
            return "P-frame must have NAL unit type of 1";
        }
    }
    return nullptr;
}

// Shared path of the four H.264 writes; failures found here return 2, 1 or 5 before any write
// buffer exists, so done is not called for them.
int H264Write(H264RecordState* state, const char* prefix, int unitType, std::int32_t defaultFlags,
              PacketMetadata metadata, const unsigned char* data, unsigned int length, WriteCompleteFunc done,
              void* userData)
{
    if (state == nullptr) {
        return NoImplementation;
    }
    if (data == nullptr && length != 0) {
        return Fail(Failure, prefix, "data pointer is null");
    }
    if (const char* failed = CheckH264(*state, unitType, data, length)) {
        return Fail(CheckFailure, prefix, failed);
    }
    // Flags 0 means the caller gave none, so the unit type's default is used instead.
    if (metadata.flags == 0) {
        metadata.flags = defaultFlags;
    }
    return WriteCall(prefix, [&] {
        // The order flags are set only after AsyncWrite returns without throwing, so a refused
        // write does not unlock the units that must follow it; nothing here clears them again.
        state->engine->AsyncWrite(metadata, data, length, done, userData);
        switch (unitType) {
        case 7:
            state->spsWritten = true;
            break;
        case 8:
            state->ppsWritten = true;
            break;
        case 5:
            state->iFrameWritten = true;
            break;
        default:
            break;
        }
    });
}

} // namespace

} // namespace Detail

// Expands to a complete non-H.264 record facade. Initialize builds the new engine before touching
// m_impl, so a failed connect leaves the old engine in place; otherwise the old one is destroyed
// after the swap, on a reaper thread when called from one of its own threads.
#define NVRLINK_RECORD_CHANNEL_DEFINE(ClassName, Major, Type)                                                  \
    ClassName::ClassName() : m_impl(nullptr) {}                                                                  \
    ClassName::~ClassName() { Detail::DestroyEngine(m_impl); }                                                   \
    void ClassName::Initialize(const char* host, unsigned short port, const char* userName, const char* password, \
                               const char* deviceId, const char* channelId)                                      \
    {                                                                                                            \
        auto* created = Detail::NewEngine(host, port, userName, password, deviceId, channelId, Major, Type);     \
        Detail::DestroyEngine(std::exchange(m_impl, created));                                                   \
    }                                                                                                            \
    int ClassName::AsyncWrite(PacketMetadata metadata, const unsigned char* data, unsigned int length,           \
                              WriteCompleteFunc done, void* userData)                                            \
    {                                                                                                            \
        if (m_impl == nullptr) {                                                                                 \
            return Detail::NoImplementation;                                                                     \
        }                                                                                                        \
        if (metadata.flags == 0) {                                                                               \
            metadata.flags = Detail::kDefaultFlags;                                                              \
        }                                                                                                        \
        return Detail::WriteCall("Error in " #ClassName "::AsyncWrite: ",                                        \
                                 [&] { m_impl->AsyncWrite(metadata, data, length, done, userData); });           \
    }

// Each facade fixes the media type asked for in the create request, and the major and media type
// stamped on every packet.
NVRLINK_RECORD_CHANNEL_DEFINE(MJPEGRecordChannel, Core::MediaMajor::video, Core::MediaType::mjpeg)
NVRLINK_RECORD_CHANNEL_DEFINE(AACRecordChannel, Core::MediaMajor::audio, Core::MediaType::aac)
NVRLINK_RECORD_CHANNEL_DEFINE(GenericRecordChannel, Core::MediaMajor::data, Core::MediaType::metadata)

#undef NVRLINK_RECORD_CHANNEL_DEFINE

H264RecordChannel::H264RecordChannel() : m_impl(nullptr) {}
H264RecordChannel::~H264RecordChannel() { Detail::DestroyEngine(m_impl); }

// The H.264 facade wraps its engine in an H264RecordState that carries the order checks; the swap
// works as in the other facades.
void H264RecordChannel::Initialize(const char* host, unsigned short port, const char* userName, const char* password,
                                   const char* deviceId, const char* channelId)
{
    auto* created = new Detail::H264RecordState(Detail::NewEngine(
        host, port, userName, password, deviceId, channelId, Core::MediaMajor::video, Core::MediaType::h264));
    Detail::DestroyEngine(std::exchange(m_impl, created));
}

int H264RecordChannel::AsyncWriteSPS(PacketMetadata metadata, const unsigned char* data, unsigned int length,
                                     WriteCompleteFunc done, void* userData)
{
    // Each H.264 write names its NAL unit type, 7, 8, 5 or 1 across the four methods, and the
    // flags used when the caller passes 0.
    return Detail::H264Write(m_impl, "Error in H264RecordChannel::AsyncWriteSPS: ", 7, 0x8B, metadata, data, length,
                             done, userData);
}

int H264RecordChannel::AsyncWritePPS(PacketMetadata metadata, const unsigned char* data, unsigned int length,
                                     WriteCompleteFunc done, void* userData)
{
    return Detail::H264Write(m_impl, "Error in H264RecordChannel::AsyncWritePPS: ", 8, 0x8B, metadata, data, length,
                             done, userData);
}

int H264RecordChannel::AsyncWriteIFrame(PacketMetadata metadata, const unsigned char* data, unsigned int length,
                                        WriteCompleteFunc done, void* userData)
{
    return Detail::H264Write(m_impl, "Error in H264RecordChannel::AsyncWriteIFrame: ", 5, 0x8F, metadata, data,
                             length, done, userData);
}

int H264RecordChannel::AsyncWritePFrame(PacketMetadata metadata, const unsigned char* data, unsigned int length,
                                        WriteCompleteFunc done, void* userData)
{
    return Detail::H264Write(m_impl, "Error in H264RecordChannel::AsyncWritePFrame: ", 1, 0x0D, metadata, data,
                             length, done, userData);
}

// Factory of each record facade. A null channel id is refused before CreateDevice is called; then
// the device is created and the channel connected with the stored credentials. CreateCall maps a
// refused login to 4, a failed connection to 3 and anything else to 1.
#define NVRLINK_CREATE_RECORD_CHANNEL(ClassName)                                                               \
    int BasaltNVR::Create##ClassName(ClassName& channel, const char* channelId) const                            \
    {                                                                                                            \
        if (m_impl == nullptr) {                                                                                 \
            return Detail::NoImplementation;                                                                     \
        }                                                                                                        \
        return Detail::CreateCall("Error Initializing Create" #ClassName ": ", [&] {                             \
            Detail::Text(channelId, "channel id");                                                               \
            m_impl->CreateDevice();                                                                              \
            channel.Initialize(m_impl->m_host.c_str(), m_impl->m_port, m_impl->m_userName.c_str(),              \
                               m_impl->m_password.c_str(), m_impl->m_deviceId.c_str(), channelId);               \
        });                                                                                                      \
    }

// All four record facades, H.264 included, get the same factory.
NVRLINK_CREATE_RECORD_CHANNEL(H264RecordChannel)
NVRLINK_CREATE_RECORD_CHANNEL(MJPEGRecordChannel)
NVRLINK_CREATE_RECORD_CHANNEL(AACRecordChannel)
NVRLINK_CREATE_RECORD_CHANNEL(GenericRecordChannel)

#undef NVRLINK_CREATE_RECORD_CHANNEL

} // namespace Halvoran::SDK
