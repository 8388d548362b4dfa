/*
 * Runs a timeline query against the recorder. A Detail engine opens its own connection, asks the
 * recorder to create a timeline channel for one device channel and media type, then streams time
 * ranges to the caller's callbacks. The public facade builds that engine and maps its exceptions
 * to result codes. The constructor sends the create request and waits for the reply, AsyncQuery
 * installs a default frame handler and sends the start command, and HandleFrame turns each
 * timeline packet into ranges until the completion command arrives. A shared State holds the
 * closed, closing and complete flags and the error callback, reached by the closing slot and the
 * frame handler.
 */
#include <halvoran/sdk/TimelineQueryChannel.h>

#include "BasaltNVRImpl.h"
#include "Connection.h"
#include "ErrorMessage.h"
#include "PlaybackChannelImpl.h"

#include <halvoran/application/core/DateTime.h>
#include <halvoran/application/core/IByteBuffer.h>
#include <halvoran/application/core/LogRecord.h>
#include <halvoran/application/core/MediaType.h>
#include <halvoran/application/core/timeline/Timeline.h>
#include <halvoran/sdk/BasaltNVR.h>
#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include <boost/signals2/connection.hpp>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <utility>

namespace Halvoran::SDK {

namespace Api = Halvoran::WebSocketApi;
namespace Core = Halvoran::Application::Core;
using Modules::WebSocketSDK::kProtobufSerialiser;
using Modules::WebSocketSDK::WebSocketNetworkRequestMessage;

namespace Detail {

namespace {

// Command ids within CommandClass::Media, used both for this channel's requests and for the frames
// the recorder sends back.
constexpr std::uint16_t kCreateTimeline = 12;
constexpr std::uint16_t kDisposeTimeline = 13;
constexpr std::uint16_t kTimelinePacket = 14;
constexpr std::uint16_t kQueryComplete = 15;
constexpr std::uint16_t kStartQuery = 17;

// The bytes after one received frame's payload, kept alive with the frame
// for as long as the timeline built over them.
class WebsocketQueryMessage : public Core::IByteBuffer {
public:
    // Takes ownership of the whole received message, so the additional-data pointer stays valid
    // exactly as long as this object, which the timeline built in HandleFrame shares.
    explicit WebsocketQueryMessage(WebSocketNetworkRequestMessage&& message) : m_message(std::move(message)) {}

    // Only the raw pointer and length are offered; Reset and Resize do nothing because the bytes
    // belong to the received message.
    Core::BufferView& Buffer() override { throw std::runtime_error("Unsupported"); }
    const unsigned char* BufPtr() const override { return m_message.AdditionalData(); }
    unsigned char* BufPtr() override { return const_cast<unsigned char*>(m_message.AdditionalData()); }
    std::size_t BufferLength() const override { return m_message.AdditionalDataLength(); }
    void Reset() override {}
    void Resize(std::size_t) override {}
    bool IsOwner() const override { return true; }

private:
    WebSocketNetworkRequestMessage m_message;
};

} // namespace

// The engine behind the public TimelineQueryChannel; one instance owns one connection and one sink
// id for the life of its query.
class TimelineQueryChannel {
public:
    class ConnectionError : public std::runtime_error {
    public:
        ConnectionError() : std::runtime_error("Not connected to BASALT NVR") {}
    };

    TimelineQueryChannel(const std::string& host, unsigned short port, const std::string& userName,
                         const std::string& password, const std::string& deviceId, const std::string& channelId,
                         Core::MediaType mediaType);
    ~TimelineQueryChannel() { Close(); }
    TimelineQueryChannel(const TimelineQueryChannel&) = delete;
    TimelineQueryChannel& operator=(const TimelineQueryChannel&) = delete;

    void AsyncQuery(TimeRangeFunc onRange, QueryCompleteFunc onComplete, void* userData, ErrorFunc onError);
    void Close() noexcept;
    bool OnOwnThread() const
    {
        // True inside callbacks run under a CallbackScope naming this engine's State, or on the
        // connection's I/O thread.
        return CallbackOwner() == m_state.get() || (m_connection && m_connection->OnIoThread());
    }

private:
    // Shared with the closing slot and the frame handler, so it can outlive the engine if either
    // runs late; the frame handler holds it only weakly.
    struct State {
        std::atomic<bool> closed{false};
        std::atomic<bool> closing{false};
        std::atomic<bool> complete{false};
        std::mutex mutex; // the error callback with its user data
        void* userData = nullptr;
        ErrorFunc errorFunc = nullptr;

        // Runs from the session's closing signal. It marks the channel closed and, unless Close
        // began the shutdown, reports the loss through the error callback. The callback and its
        // user data are copied under the mutex and called outside it, so the callback can reach
        // the engine again without waiting on this mutex.
        void HandleClosing()
        {
            closed = true;
            // A shutdown that Close asked for is not an error, so no callback is made.
            if (closing) {
                return;
            }
            ErrorFunc func;
            void* user;
            {
                std::lock_guard lock(mutex);
                func = errorFunc;
                user = userData;
            }
            if (func != nullptr) {
                CallbackScope scope(this);
                func("Not connected to BASALT NVR", user);
            }
        }
    };

    static void HandleFrame(State& state, TimeRangeFunc onRange, QueryCompleteFunc onComplete, void* userData,
                            WebSocketNetworkRequestMessage&& message);

    std::shared_ptr<State> m_state;
    std::string m_deviceId;
    std::string m_channelId;
    // A fresh id for each engine names this query's sink in both the create and the dispose
    // requests.
    std::string m_sinkId;
    Core::MediaType m_mediaType;
    std::unique_ptr<Connection> m_connection;
    boost::signals2::scoped_connection m_closingSlot;
};

namespace {

// Formats the 64-bit id as decimal; 24 bytes hold the 20 digits of the largest uint64 plus the
// terminator.
std::string SinkIdText()
{
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIu64, GenerateSyncID());
    return text;
}

} // namespace

TimelineQueryChannel::TimelineQueryChannel(const std::string& host, unsigned short port, const std::string& userName,
                                           const std::string& password, const std::string& deviceId,
                                           const std::string& channelId, Core::MediaType mediaType)
    : m_state(std::make_shared<State>()), m_deviceId(deviceId), m_channelId(channelId), m_sinkId(SinkIdText()),
      m_mediaType(mediaType),
      m_connection(std::make_unique<Connection>(host, port, userName, password, "TimelineQueryChannel"))
{
    // The slot captures the State by shared pointer rather than this, so a late closing signal
    // never touches a freed engine; the scoped connection also disconnects when the engine is
    // destroyed.
    m_closingSlot = m_connection->Session().OnClosing()->connect(
        [state = m_state](const std::string&, const std::string&) { state->HandleClosing(); });
    Api::CreateTimelineChannelRequest request;
    request.set_device_id(m_deviceId);
    request.set_source_id(m_channelId);
    request.set_media_type(static_cast<Api::MediaType>(m_mediaType));
    request.set_sink_id(m_sinkId);
    // Waits for the reply with a 30000 timeout. A missing or unsuccessful reply closes the
    // connection before throwing, because no destructor runs for a constructor that throws.
    auto reply = m_connection->Client()->GetProtobufResponse<Api::CreateTimelineChannelResponse>(
        CommandClass::Media, kCreateTimeline, request, 30000);
    if (!reply || !reply->success()) {
        Close();
        throw std::runtime_error("Failed to create timeline query channel");
    }
}

void TimelineQueryChannel::Close() noexcept
{
    // The exchange lets Close do its work only once, however many times the destructor, a failed
    // constructor or a caller calls it.
    if (m_state->closing.exchange(true)) {
        return;
    }
    Api::DisposeTimelineChannelRequest request;
    request.set_sink_id(m_sinkId);
    // The last argument is true only while the session is still open and the query has not
    // completed.
    m_connection->DisposeAndShutdown<Api::DisposeTimelineChannelResponse>(
        kDisposeTimeline, request, !m_state->closed && !m_state->complete);
    m_closingSlot.disconnect();
}

void TimelineQueryChannel::AsyncQuery(TimeRangeFunc onRange, QueryCompleteFunc onComplete, void* userData,
                                      ErrorFunc onError)
{
    auto client = m_connection->Client();
    // A lost session, a query that has already completed and a missing client are all reported as
    // connection errors, so a finished query cannot be restarted.
    if (m_state->closed || m_state->complete || !client) {
        throw ConnectionError();
    }
    // onError may be null; HandleClosing checks it before calling.
    if (onRange == nullptr || onComplete == nullptr) {
        throw std::invalid_argument("range and completion callbacks must not be null");
    }
    {
        // Stored under the mutex because HandleClosing reads this pair from the closing signal's
        // thread.
        std::lock_guard lock(m_state->mutex);
        m_state->userData = userData;
        m_state->errorFunc = onError;
    }
    // The handler holds the State weakly, so it does nothing once the engine is gone; the
    // callbacks and user data are captured by value.
    client->AddDefaultHandler([state = std::weak_ptr<State>(m_state), onRange, onComplete, userData](
                                  WebSocketNetworkRequestMessage&& message, std::shared_ptr<Core::IWebSocketSession>) {
        if (auto locked = state.lock()) {
            HandleFrame(*locked, onRange, onComplete, userData, std::move(message));
        }
    });
    // The start command is sent without waiting for a reply; ranges and the completion arrive as
    // frames through the handler above.
    client->AsyncWriteProtobuf(CommandClass::Media, kStartQuery, Api::MediaStartQueryCommand(), 0);
}

void TimelineQueryChannel::HandleFrame(State& state, TimeRangeFunc onRange, QueryCompleteFunc onComplete,
                                       void* userData, WebSocketNetworkRequestMessage&& message)
{
    namespace Timeline = Core::Timeline;
    using Core::DateTime::QzTimeUnit;
    auto const header = message.Header();
    // Frames of another class, unknown commands, other serialisers, empty bodies and packets that
    // fail to parse are all dropped without a callback.
    if (header.CommandClass != CommandClass::Media) {
        return;
    }
    if (header.CommandId == kQueryComplete) {
        // complete is set before the callback, so AsyncQuery or Close called from inside
        // onComplete already sees the query as finished.
        state.complete = true;
        CallbackScope scope(&state);
        onComplete(userData);
        return;
    }
    if (header.CommandId != kTimelinePacket || header.SerialiserType != kProtobufSerialiser ||
        header.MessageLength == 0) {
        return;
    }
    Api::MediaPacket packet;
    if (!packet.ParseFromArray(message.Data(), static_cast<int>(message.DataLength()))) {
        return;
    }
    // The message is moved only after the packet has parsed its bytes; from here on the timeline
    // keeps the trailing data alive through this shared buffer.
    auto bytes = std::make_shared<WebsocketQueryMessage>(std::move(message));
    auto const& description = packet.media_description();
    // Only the two RLE media types mark the data as encoded; any other type is taken as raw bits.
    auto encoding = Timeline::TimelineEventEncoding::None;
    if (description.media_type() == static_cast<Api::MediaType>(Core::MediaType::timeline_rle8)) {
        encoding = Timeline::TimelineEventEncoding::RLE8;
    } else if (description.media_type() == static_cast<Api::MediaType>(Core::MediaType::timeline_rle16)) {
        encoding = Timeline::TimelineEventEncoding::RLE16;
    }
    auto timeline = std::make_shared<Timeline::Timeline>(
        packet.packet_id(), Core::DateTime::EpochTimeToPosixTime(packet.time_as_ns_from_epoch(), QzTimeUnit::Nanoseconds),
        Core::DateTime::EpochTimeToPosixTime(packet.end_time_as_ns_from_epoch(), QzTimeUnit::Nanoseconds),
        Timeline::TimelineEventType{0}, encoding, bytes, static_cast<std::size_t>(packet.bit_count()),
        // A negative frequency is refused as a zero one, not read as a huge granularity.
        static_cast<std::uint64_t>(std::max(description.clock_frequency(), 0)));
    // An encoded timeline is decoded, and a raw one is copied, so either way the ranges are read
    // through ITimelineData.
    std::shared_ptr<Timeline::ITimelineData> decoded =
        timeline->IsEncoded() ? timeline->Decode() : std::make_shared<Timeline::Timeline>(*timeline);
    std::vector<Timeline::TimeRange> ranges;
    decoded->GetTimeRangeInformation(ranges);
    if (ranges.empty()) {
        Core::WriteLogRecord(Core::QZLS_WARN, [] { return "Timeline packet received with no data"; });
        return;
    }
    // One scope covers every range callback in this packet.
    CallbackScope scope(&state);
    for (const auto& range : ranges) {
        // Both bounds become milliseconds since the epoch; for example, a bound 1.5 seconds after
        // the epoch gives 1500.
        const TimeRange value{Core::DateTime::PosixTimeToEpochTime(range.startTime, QzTimeUnit::Milliseconds),
                              Core::DateTime::PosixTimeToEpochTime(range.endTime, QzTimeUnit::Milliseconds)};
        onRange(value, userData);
    }
}

} // namespace Detail

namespace {

// Generic maps to the core metadata type; any value not listed, Unknown among them, throws.
Core::MediaType CoreMediaType(MediaType type)
{
    switch (type) {
    case Generic:
        return Core::MediaType::metadata;
    case H264:
        return Core::MediaType::h264;
    case MJPEG:
        return Core::MediaType::mjpeg;
    case AAC:
        return Core::MediaType::aac;
    default:
        throw std::runtime_error("Media type not recognised");
    }
}

} // namespace

TimelineQueryChannel::TimelineQueryChannel() : m_impl(nullptr) {}
TimelineQueryChannel::~TimelineQueryChannel() { Detail::DestroyEngine(m_impl); }

void TimelineQueryChannel::Initialize(const char* host, unsigned short port, const char* userName,
                                      const char* password, const char* deviceId, const char* channelId,
                                      MediaType mediaType)
{
    // The type is converted first, so an unrecognised one throws before any connection is made.
    auto const coreType = CoreMediaType(mediaType);
    // The new engine is fully built, including the create round trip, before it is stored; if
    // construction throws, m_impl keeps its previous engine.
    auto* created = new Detail::TimelineQueryChannel(
        Detail::Text(host, "host"), port, Detail::Text(userName, "user name"), Detail::Text(password, "password"),
        Detail::Text(deviceId, "device id"), Detail::Text(channelId, "channel id"), coreType);
    // Any previous engine is destroyed only after the new one is in place.
    Detail::DestroyEngine(std::exchange(m_impl, created));
}

int TimelineQueryChannel::AsyncQuery(TimeRangeFunc onRange, QueryCompleteFunc onComplete, void* userData,
                                     ErrorFunc onError)
{
    constexpr const char* prefix =
        "Error in TimelineQueryChannel::AsyncQuery(TimeRangeFunc,QueryCompleteFunc,void*,ErrorFunc): ";
    // A facade that was never initialized has no engine and returns NoImplementation without
    // calling Fail.
    if (m_impl == nullptr) {
        return Detail::NoImplementation;
    }
    try {
        m_impl->AsyncQuery(onRange, onComplete, userData, onError);
        return Detail::Success;
    } catch (const Detail::TimelineQueryChannel::ConnectionError& error) {
        return Detail::Fail(Detail::ConnectionFailure, prefix, error.what());
    } catch (const std::exception& error) {
        return Detail::Fail(Detail::Failure, prefix, error.what());
    }
}

int BasaltNVR::CreateTimelineQueryChannel(TimelineQueryChannel& channel, const char* channelId,
                                          MediaType mediaType) const
{
    if (m_impl == nullptr) {
        return Detail::NoImplementation;
    }
    // Hands CreateCall the prefix and a lambda that initializes the channel from the NVR's stored
    // host, port, credentials and device id.
    return Detail::CreateCall("Error Initializing CreateTimelineQueryChannel: ", [&] {
        channel.Initialize(m_impl->m_host.c_str(), m_impl->m_port, m_impl->m_userName.c_str(),
                           m_impl->m_password.c_str(), m_impl->m_deviceId.c_str(), channelId, mediaType);
    });
}

} // namespace Halvoran::SDK
