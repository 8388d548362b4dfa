/*
 * Plays recorded media from the recorder to the program. Each of the four facades made by the
 * macro below owns one heap engine, Detail::PlaybackChannel, which keeps its own Connection and
 * asks the recorder for a playback channel when it is built. Play, pause, seek, direction and
 * speed go out as one-way protobuf commands. Media frames come back through the client's default
 * handler, are filtered by command id and sync id, and reach the program's packet callback as
 * PacketMetadata plus payload bytes. The callbacks and the current sync id live in a State shared
 * by the engine, the frame handler and the session's closing slot; facade methods turn engine
 * exceptions into result codes and the thread's error text.
 */
#include <halvoran/sdk/PlaybackChannel.h>

#include "BasaltNVRImpl.h"
#include "ErrorMessage.h"
#include "PlaybackChannelImpl.h"

#include <halvoran/sdk/BasaltNVR.h>
#include <halvoran/sdk/Sdk.h>
#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <random>
#include <utility>

namespace Halvoran::SDK {

namespace Api = Halvoran::WebSocketApi;
namespace Core = Halvoran::Application::Core;
using Modules::WebSocketSDK::kProtobufSerialiser;
using Modules::WebSocketSDK::WebSocketNetworkRequestMessage;

namespace Detail {

namespace {

// Command ids within CommandClass::Media; the recording commands in RecordChannel.cpp use 1 to 3
// in the same class.
constexpr std::uint16_t kCreatePlayback = 4;
constexpr std::uint16_t kDisposePlayback = 5;
constexpr std::uint16_t kMediaPacket = 6;
constexpr std::uint16_t kPlay = 7;
constexpr std::uint16_t kSeek = 8;
constexpr std::uint16_t kPause = 9;
constexpr std::uint16_t kSpeed = 10;
constexpr std::uint16_t kDirection = 11;
// Program times are milliseconds since the epoch and the wire carries nanoseconds: 1500 ms goes
// out as 1,500,000,000 ns, and a packet stamped 2,750,000,999 ns reaches the program as 2750 ms,
// with the rest truncated.
constexpr std::uint64_t kNsPerMs = 1000000;

} // namespace

std::uint64_t GenerateSyncID()
{
    // Each thread seeds its own 64-bit generator once from random_device, so calls never share
    // generator state and need no lock; ids drawn on different threads come from independent
    // streams.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return engine();
}

// boost's random_generator yields a version-4 UUID; the text names this channel's sink in the
// create request and stays fixed for the engine's life.
std::string GenerateSinkID() { return boost::uuids::to_string(boost::uuids::random_generator()()); }

// Owned through shared_ptr by the engine and by the closing slot's lambda, but held only weakly by
// the frame handler, so a frame that arrives after the engine is gone finds nothing to lock and is
// dropped.
struct PlaybackChannel::State {
    // Set by the session's closing signal; after it OpenClient refuses every command and Close
    // skips the dispose request.
    std::atomic<bool> closed{false};
    // Set once by Close; tells HandleClosing that the session is ending at the program's request
    // rather than by failure.
    std::atomic<bool> closing{false};
    std::mutex mutex; // the packet callback, its user data and the sync id
    PlaybackFunc packetFunc = nullptr;
    void* userData = nullptr;
    std::uint64_t syncId = 0;
    // Kept apart from mutex so that OnError waits for an error callback still running, while
    // frames go on reading the packet callback undisturbed.
    std::mutex errorMutex; // held while the error callback runs
    ErrorFunc errorFunc = nullptr;

    // Runs on the client's callback thread for every frame the default handler receives; only
    // protobuf media packets with command id 6 and a non-empty message go further.
    void HandleFrame(WebSocketNetworkRequestMessage&& message)
    {
        auto const& header = message.Header();
        if (header.CommandClass != CommandClass::Media || header.CommandId != kMediaPacket ||
            header.SerialiserType != kProtobufSerialiser || header.MessageLength == 0) {
            return;
        }
        // The three values are copied under the lock and used after it is released, so the
        // program's callback may itself call OnPlayback or Seek, which take the same non-recursive
        // mutex, without deadlocking.
        PlaybackFunc func;
        void* user;
        std::uint64_t current;
        {
            std::lock_guard lock(mutex);
            func = packetFunc;
            user = userData;
            current = syncId;
        }
        // With no packet callback registered the frame is not even parsed.
        if (func == nullptr) {
            return;
        }
        Api::MediaPacket packet;
        // A packet that fails to parse, or carries any sync source but the one stored by the
        // latest AsyncPlay or Seek, is dropped; this is what discards frames still in flight from
        // before a seek.
        if (!packet.ParseFromArray(message.Data(), static_cast<int>(message.DataLength())) ||
            packet.sync_source() != current) {
            return;
        }
        auto const& description = packet.media_description();
        // Converted field by field: nanoseconds become milliseconds, and frame_rate_x10 is divided
        // by 10 with integer truncation, so 299 is reported as 29 frames per second.
        PacketMetadata metadata{packet.time_as_ns_from_epoch() / kNsPerMs,
                                packet.duration(),
                                description.width(),
                                description.height(),
                                description.frame_rate_x10() / 10,
                                description.bitrate(),
                                description.bit_per_sample(),
                                static_cast<std::int32_t>(packet.packet_flags())};
        // Marks this thread as running this channel's callback, so a facade destroyed from inside
        // the callback sees OnOwnThread true and hands its teardown to a reaper thread; the scope
        // restores the previous owner when the call returns.
        CallbackScope scope(this);
        // The payload handed over is the frame's additional data, the bytes that follow the
        // protobuf message.
        func(metadata, message.AdditionalData(), static_cast<unsigned int>(message.AdditionalDataLength()), user);
    }

    // Slot for the session's closing signal, so it runs on the I/O thread.
    void HandleClosing()
    {
        // Set before anything else, so commands issued from this point fail with ConnectionError
        // even while the error callback is still running.
        closed = true;
        // A close that Close itself caused is not reported: Close sets closing before it shuts the
        // connection, so the program hears only of sessions that end on their own.
        if (closing) {
            return;
        }
        // The error callback gets the user data registered with OnPlayback; errors have no user
        // data of their own.
        void* user;
        {
            std::lock_guard lock(mutex);
            user = userData;
        }
        // Held across the call, so the function pointer cannot change while the callback runs.
        std::lock_guard lock(errorMutex);
        if (errorFunc != nullptr) {
            CallbackScope scope(this);
            errorFunc("Not connected to BASALT NVR", user);
        }
    }
};

PlaybackChannel::PlaybackChannel(const std::string& host, unsigned short port, const std::string& userName,
                                 const std::string& password, const std::string& deviceId,
                                 const std::string& channelId, Core::MediaType mediaType)
    : m_state(std::make_shared<State>()), m_deviceId(deviceId), m_channelId(channelId), m_sinkId(GenerateSinkID()),
      m_mediaType(mediaType),
      m_connection(std::make_unique<Connection>(host, port, userName, password, "PlaybackChannel"))
{
    // Connected before the create request goes out, so a session that drops during creation
    // already marks the state closed; the lambda keeps the state alive for as long as the slot
    // exists.
    m_closingSlot = m_connection->Session().OnClosing()->connect(
        [state = m_state](const std::string&, const std::string&) { state->HandleClosing(); });
    Api::CreatePlaybackChannelRequest request;
    request.set_device_id(m_deviceId);
    request.set_source_id(m_channelId);
    request.set_media_type(static_cast<Api::MediaType>(m_mediaType));
    request.set_sink_id(m_sinkId);
    // Blocks the calling thread for up to 30 s waiting for the recorder's reply.
    auto reply = m_connection->Client()->GetProtobufResponse<Api::CreatePlaybackChannelResponse>(
        CommandClass::Media, kCreatePlayback, request, 30000);
    // A missing reply or a refusal: a throwing constructor gets no destructor call, so Close runs
    // here to send the dispose request and shut the connection down before the error leaves.
    if (!reply || !reply->success()) {
        Close();
        throw std::runtime_error("Failed to create playback channel");
    }
}

PlaybackChannel::~PlaybackChannel() { Close(); }

// True inside one of this channel's packet or error callbacks, which CallbackScope marks with the
// state's address, or on its connection's I/O thread; DestroyEngine relies on it so that teardown
// never joins the calling thread.
bool PlaybackChannel::OnOwnThread() const
{
    return CallbackOwner() == m_state.get() || (m_connection && m_connection->OnIoThread());
}

void PlaybackChannel::Close() noexcept
{
    // exchange lets the body run only once: the destructor after a failed constructor, or any
    // second call, returns here.
    if (m_state->closing.exchange(true)) {
        return;
    }
    // Sends the dispose request only while the session is still open, waiting at most 5 s, then
    // shuts the connection down; neither step throws.
    m_connection->DisposeAndShutdown<Api::DisposePlaybackChannelResponse>(
        kDisposePlayback, Api::DisposePlaybackChannelRequest(), !m_state->closed);
    // Disconnected only after Shutdown has joined the I/O thread, so no closing signal can still
    // be running there; one raised by the shutdown itself finds closing set and reports nothing.
    m_closingSlot.disconnect();
}

// Every command starts here: it throws ConnectionError once the session has closed or Shutdown has
// cleared the client, and the returned pointer keeps the client alive for the rest of the call.
std::shared_ptr<SyncWebSocketClient> PlaybackChannel::OpenClient() const
{
    auto client = m_connection->Client();
    if (m_state->closed || !client) {
        throw ConnectionError();
    }
    return client;
}

// Callback and user data are replaced together under the state's mutex, so a frame never pairs one
// callback with another's user data; a null func makes HandleFrame drop every frame.
void PlaybackChannel::OnPlayback(PlaybackFunc func, void* userData)
{
    std::lock_guard lock(m_state->mutex);
    m_state->packetFunc = func;
    m_state->userData = userData;
}

// Waits for any error callback in progress to return before replacing it.
void PlaybackChannel::OnError(ErrorFunc func)
{
    std::lock_guard lock(m_state->errorMutex);
    m_state->errorFunc = func;
}

void PlaybackChannel::AsyncPlay(const PlaybackOptions& options)
{
    auto client = OpenClient();
    // The default handler is installed again on every play; because it holds the state only
    // weakly, the client cannot keep a destroyed channel's callbacks alive.
    client->AddDefaultHandler(
        [state = std::weak_ptr<State>(m_state)](WebSocketNetworkRequestMessage&& message,
                                                 std::shared_ptr<Core::IWebSocketSession>) {
            if (auto locked = state.lock()) {
                locked->HandleFrame(std::move(message));
            }
        });
    // A fresh sync id per play is stored before the command goes out, so packets of any earlier
    // play are dropped from the moment the new one is requested.
    auto const syncId = GenerateSyncID();
    {
        std::lock_guard lock(m_state->mutex);
        m_state->syncId = syncId;
    }
    Api::MediaPlayCommand command;
    command.set_sync_source(syncId);
    // A time of 0 leaves the field unset, so no start or end bound is sent; any other value is
    // milliseconds, 60,000 becoming 60,000,000,000 ns.
    if (options.startTime != 0) {
        command.set_start_time_as_ns_since_epoch(options.startTime * kNsPerMs);
    }
    if (options.endTime != 0) {
        command.set_end_time_as_ns_since_epoch(options.endTime * kNsPerMs);
    }
    // Bit value 2 of flags asks for rate control and bit value 1 for backward play; flags 3 sets
    // both, while flags 0 leaves both fields at their defaults.
    if ((options.flags & 2) != 0) {
        command.set_rate_control(Api::MRC_ENABLED);
    }
    if ((options.flags & 1) != 0) {
        command.set_direction(Api::MD_BACKWARD);
    }
    client->AsyncWriteProtobuf(CommandClass::Media, kPlay, command, 0);
}

void PlaybackChannel::Pause(bool paused)
{
    auto client = OpenClient();
    Api::MediaPauseCommand command;
    command.set_pause(paused ? Api::MPS_PAUSE : Api::MPS_UNPAUSE);
    client->AsyncWriteProtobuf(CommandClass::Media, kPause, command, 0);
}

void PlaybackChannel::Seek(std::uint64_t timeMs)
{
    auto client = OpenClient();
    auto const syncId = GenerateSyncID();
    {
        // Stored before the command leaves, so packets of the old position
        // are dropped from now on.
        std::lock_guard lock(m_state->mutex);
        m_state->syncId = syncId;
    }
    Api::MediaSeekCommand command;
    command.set_sync_source(syncId);
    // Uses the same millisecond to nanosecond scaling as AsyncPlay; the frame handler is installed
    // only by AsyncPlay, so without an earlier play no packets reach the program.
    command.set_seek_time_as_ns_since_epoch(timeMs * kNsPerMs);
    client->AsyncWriteProtobuf(CommandClass::Media, kSeek, command, 0);
}

void PlaybackChannel::ChangeDirection(Direction direction)
{
    auto client = OpenClient();
    Api::MediaDirectionCommand command;
    // Any value other than Forward selects backward.
    command.set_direction(direction == Forward ? Api::MD_FORWARD : Api::MD_BACKWARD);
    client->AsyncWriteProtobuf(CommandClass::Media, kDirection, command, 0);
}

void PlaybackChannel::ChangeSpeed(int speed)
{
    auto client = OpenClient();
    Api::MediaSpeedCommand command;
    // The speed is sent as its unsigned 32-bit value, with no range check here.
    command.set_speed(static_cast<std::uint32_t>(speed));
    client->AsyncWriteProtobuf(CommandClass::Media, kSpeed, command, 0);
}

namespace {

// One facade method: 2 without an engine, else the call, with failures
// turned into 3 (connection) or 1 and the method's text.
template <typename Call>
int EngineCall(PlaybackChannel* engine, const std::string& prefix, Call&& call)
{
    // A facade that was never initialised, or whose Initialize threw before installing an engine,
    // has a null engine and gets 2.
    if (engine == nullptr) {
        return NoImplementation;
    }
    try {
        call(*engine);
        return Success;
    } catch (const PlaybackChannel::ConnectionError& error) {
        return Fail(ConnectionFailure, prefix.c_str(), error.what());
    } catch (const std::exception& error) {
        return Fail(Failure, prefix.c_str(), error.what());
    }
}

// The new engine is fully built before this runs, so a constructor that throws leaves the old
// engine in place; otherwise the old one is destroyed after the swap, through a reaper when called
// from its own thread.
void Replace(PlaybackChannel*& engine, PlaybackChannel* created)
{
    DestroyEngine(std::exchange(engine, created));
}

} // namespace

} // namespace Detail

// Expands to the complete facade of one playback type plus its BasaltNVR factory. OnPlayback
// bypasses EngineCall and only reports a missing engine. A null func passed to AsyncPlay keeps the
// packet callback already registered. The factory reuses the recorder's stored credentials and
// device id, and CreateCall maps a refused login to 4, a failed connection to 3, and a null
// channel id, through Text's invalid_argument, to 1.
#define NVRLINK_PLAYBACK_CHANNEL_DEFINE(ClassName, CoreType)                                                   \
    ClassName::ClassName() : m_impl(nullptr) {}                                                                  \
    ClassName::~ClassName() { Detail::DestroyEngine(m_impl); }                                                   \
    void ClassName::Initialize(const char* host, unsigned short port, const char* userName, const char* password, \
                               const char* deviceId, const char* channelId)                                      \
    {                                                                                                            \
        Detail::Replace(m_impl,                                                                                  \
                        new Detail::PlaybackChannel(Detail::Text(host, "host"), port,                            \
                                                    Detail::Text(userName, "user name"),                         \
                                                    Detail::Text(password, "password"),                          \
                                                    Detail::Text(deviceId, "device id"),                         \
                                                    Detail::Text(channelId, "channel id"), CoreType));           \
    }                                                                                                            \
    int ClassName::OnPlayback(PlaybackFunc func, void* userData)                                                 \
    {                                                                                                            \
        if (m_impl == nullptr) {                                                                                 \
            return Detail::NoImplementation;                                                                     \
        }                                                                                                        \
        m_impl->OnPlayback(func, userData);                                                                      \
        return Detail::Success;                                                                                  \
    }                                                                                                            \
    int ClassName::OnError(ErrorFunc func)                                                                       \
    {                                                                                                            \
        return Detail::EngineCall(m_impl, "Error in " #ClassName "::OnError(ErrorFunc): ",                       \
                                  [&](Detail::PlaybackChannel& engine) { engine.OnError(func); });               \
    }                                                                                                            \
    int ClassName::AsyncPlay(PlaybackFunc func, void* userData)                                                  \
    {                                                                                                            \
        return Detail::EngineCall(m_impl, "Error in " #ClassName "::AsyncPlay(PlaybackFunc,void*): ",            \
                                  [&](Detail::PlaybackChannel& engine) {                                         \
                                      if (func != nullptr) {                                                     \
                                          engine.OnPlayback(func, userData);                                     \
                                      }                                                                          \
                                      engine.AsyncPlay(DefaultPlaybackOptions());                                \
                                  });                                                                            \
    }                                                                                                            \
    int ClassName::AsyncPlay(const PlaybackOptions& options, PlaybackFunc func, void* userData)                  \
    {                                                                                                            \
        return Detail::EngineCall(m_impl,                                                                        \
                                  "Error in " #ClassName                                                         \
                                  "::AsyncPlay(const PlaybackOptions&,PlaybackFunc,void*): ",                    \
                                  [&](Detail::PlaybackChannel& engine) {                                         \
                                      if (func != nullptr) {                                                     \
                                          engine.OnPlayback(func, userData);                                     \
                                      }                                                                          \
                                      engine.AsyncPlay(options);                                                 \
                                  });                                                                            \
    }                                                                                                            \
    int ClassName::Pause(bool pause)                                                                             \
    {                                                                                                            \
        return Detail::EngineCall(m_impl, "Error in " #ClassName "::Pause(bool): ",                              \
                                  [&](Detail::PlaybackChannel& engine) { engine.Pause(pause); });                \
    }                                                                                                            \
    int ClassName::Seek(TimeType time)                                                                           \
    {                                                                                                            \
        return Detail::EngineCall(m_impl, "Error in " #ClassName "::Seek(TimeType): ",                           \
                                  [&](Detail::PlaybackChannel& engine) { engine.Seek(time); });                  \
    }                                                                                                            \
    int ClassName::ChangeDirection(Direction direction)                                                          \
    {                                                                                                            \
        return Detail::EngineCall(m_impl, "Error in " #ClassName "::ChangeDirection(Direction): ",               \
                                  [&](Detail::PlaybackChannel& engine) { engine.ChangeDirection(direction); });  \
    }                                                                                                            \
    int ClassName::ChangeSpeed(SpeedValue speed)                                                                 \
    {                                                                                                            \
        return Detail::EngineCall(m_impl, "Error in " #ClassName "::ChangeSpeed(SpeedValue): ",                  \
                                  [&](Detail::PlaybackChannel& engine) { engine.ChangeSpeed(speed); });          \
    }                                                                                                            \
    int BasaltNVR::Create##ClassName(ClassName& channel, const char* channelId) const                            \
    {                                                                                                            \
        if (m_impl == nullptr) {                                                                                 \
            return Detail::NoImplementation;                                                                     \
        }                                                                                                        \
        return Detail::CreateCall("Error Initializing Create" #ClassName ": ", [&] {                             \
            channel.Initialize(m_impl->m_host.c_str(), m_impl->m_port, m_impl->m_userName.c_str(),              \
                               m_impl->m_password.c_str(), m_impl->m_deviceId.c_str(), channelId);               \
        });                                                                                                      \
    }

// One facade per media type; the type is what the create request asks the recorder for.
NVRLINK_PLAYBACK_CHANNEL_DEFINE(H264PlaybackChannel, Core::MediaType::h264)
NVRLINK_PLAYBACK_CHANNEL_DEFINE(MJPEGPlaybackChannel, Core::MediaType::mjpeg)
NVRLINK_PLAYBACK_CHANNEL_DEFINE(AACPlaybackChannel, Core::MediaType::aac)
NVRLINK_PLAYBACK_CHANNEL_DEFINE(GenericPlaybackChannel, Core::MediaType::metadata)

#undef NVRLINK_PLAYBACK_CHANNEL_DEFINE

} // namespace Halvoran::SDK
