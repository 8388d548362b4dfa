/*
 * Drives the SDK's playback channels against the test recorder from sdk_testing::RecorderTest and
 * checks both directions of the exchange: the command frames the recorder captures, and the media
 * packets it pushes back to the caller's callback. Each test opens a BasaltNVR in SetUp and
 * creates a channel on it. Sent, AwaitFrames and AwaitSync then wait until the recorder has acted
 * before the test pushes packets, because sending and delivery run on other threads. Received and
 * the SelfDestroy structs go to the SDK as the void* user pointer and are cast back inside static
 * callbacks. The tests expect 0 on success, 1 for a bad argument or refused creation, 2 for an
 * empty facade or uninitialised recorder, and 3 for a lost connection.
 */
#include <halvoran/sdk/PlaybackChannel.h>

#include "SdkTesting.h"

#include <halvoran/sdk/BasaltNVR.h>
#include <halvoran/sdk/Sdk.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Halvoran::SDK;
using namespace std::chrono_literals;
namespace api = Halvoran::WebSocketApi;

// Reads the SDK's last error text into a std::string so gtest can print it and compare it after a
// failed call.
std::string ErrorText() { return GetLastErrorMessage(); }

// Records what the callbacks receive and lets the test wait for it.
struct Received {
    // Holds a copy of the payload bytes, so they can be compared after the callback has returned.
    struct Packet {
        PacketMetadata metadata;
        std::string bytes;
    };

    // Matches the packet callback signature the SDK takes; user is the pointer given with the
    // callback, here the Received itself. The length goes to the std::string constructor, so
    // embedded zero bytes such as those in the metadata test's first packet are kept.
    static void OnPacket(PacketMetadata metadata, const unsigned char* data, unsigned int length, void* user)
    {
        auto* self = static_cast<Received*>(user);
        {
            std::lock_guard lock(self->mutex);
            self->packets.push_back({metadata, std::string(reinterpret_cast<const char*>(data), length)});
        }
        // Notifies after the lock is released, so a woken waiter can take the mutex at once.
        self->changed.notify_all();
    }

    // Used as the error callback. A channel's OnError takes no user pointer, and the tests show
    // that this callback receives the pointer given to AsyncPlay or OnPlayback.
    static void OnError(const char* text, void* user)
    {
        auto* self = static_cast<Received*>(user);
        {
            std::lock_guard lock(self->mutex);
            self->errors.emplace_back(text);
        }
        self->changed.notify_all();
    }

    // Waits up to five seconds until at least count packets have arrived. It returns false on
    // timeout, which the tests turn into an assertion failure instead of a hang.
    bool WaitForPackets(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return packets.size() >= count; });
    }

    bool WaitForErrors(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return errors.size() >= count; });
    }

    // Returns a copy taken under the lock, so the test can index it while callbacks keep
    // appending.
    std::vector<Packet> Packets()
    {
        std::lock_guard lock(mutex);
        return packets;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Packet> packets;
    std::vector<std::string> errors;
};

// Parses the newest frame of command class 4 with the given command id into Message; each command
// is expected to go out with sequence 0. With no such frame it returns a default message, so the
// field checks that follow fail rather than read from an empty vector.
template <typename Message>
Message LastCommand(test_recorder::TestRecorder const& recorder, int commandId)
{
    auto const frames = sdk_testing::FramesOf(recorder, 4, commandId);
    Message message;
    if (!frames.empty()) {
        EXPECT_EQ(frames.back().sequence, 0u);
        message.ParseFromString(frames.back().payload);
    }
    return message;
}

class PlaybackChannelTest : public sdk_testing::RecorderTest {
protected:
    void SetUp() override
    {
        // Connects to the recorder on loopback at the fixture's port; dev1 is the device id that
        // the create requests later carry.
        ASSERT_EQ(BasaltNVR::Create(nvr, "127.0.0.1", Port(), "admin", "secret", "dev1", "10.0.0.9"), 0)
            << ErrorText();
    }

    // Runs a call that sends one command and waits until the recorder has it.
    template <typename Call>
    void Sent(Call&& call)
    {
        // Counting frames before the call makes the wait precise: it ends once exactly one more
        // frame, the command, has been recorded.
        auto const before = recorder.Frames().size();
        ASSERT_EQ(call(), 0) << ErrorText();
        ASSERT_TRUE(recorder.WaitForFrames(before + 1, 5s));
    }

    void AwaitFrames(std::size_t count) { ASSERT_TRUE(recorder.WaitForFrames(count, 5s)); }

    // The recorder records a frame before it acts on it: waits until its
    // playback follows a sync id other than `previous`.
    void AwaitSync(std::uint64_t previous = 0)
    {
        // With the default previous of 0 this waits for any playback to start; passing the old id
        // waits for a seek or a new play to take effect.
        ASSERT_TRUE(sdk_testing::WaitUntil([&] { return recorder.PlaybackState().syncSource != previous; }));
    }

    BasaltNVR nvr;
    Received received;
};

TEST_F(PlaybackChannelTest, CreatesTheChannelOnTheRecorder)
{
    // One H.264 and one AAC channel on the same source show that the media type follows the
    // channel kind (1 and 9) and that each channel gets its own sink id.
    H264PlaybackChannel first;
    AACPlaybackChannel second;
    ASSERT_EQ(nvr.CreateH264PlaybackChannel(first, "cam"), 0) << ErrorText();
    ASSERT_EQ(nvr.CreateAACPlaybackChannel(second, "cam"), 0) << ErrorText();
    // Create requests are class 4, id 4; exactly two of them prove that each create sends one
    // request.
    auto const creates = sdk_testing::FramesOf(recorder, 4, 4);
    ASSERT_EQ(creates.size(), 2u);
    api::CreatePlaybackChannelRequest a;
    api::CreatePlaybackChannelRequest b;
    ASSERT_TRUE(a.ParseFromString(creates[0].payload));
    ASSERT_TRUE(b.ParseFromString(creates[1].payload));
    EXPECT_EQ(a.device_id(), "dev1");
    EXPECT_EQ(a.source_id(), "cam");
    EXPECT_EQ(a.media_type(), api::MediaType(1));
    EXPECT_EQ(b.media_type(), api::MediaType(9));
    // Only the length of the sink ids and the fact that they differ are checked, not their
    // content.
    EXPECT_EQ(a.sink_id().size(), 36u);
    EXPECT_NE(a.sink_id(), b.sink_id());
}

TEST_F(PlaybackChannelTest, PlayDeliversPacketsWithTheirMetadata)
{
    H264PlaybackChannel channel;
    ASSERT_EQ(nvr.CreateH264PlaybackChannel(channel, "cam"), 0);
    // AsyncPlay without options: the play command carries start 0, the fixed end time below, no
    // direction, no rate control and a nonzero sync id that packets must repeat to be delivered.
    Sent([&] { return channel.AsyncPlay(&Received::OnPacket, &received); });
    auto const play = LastCommand<api::MediaPlayCommand>(recorder, 7);
    EXPECT_EQ(play.start_time_as_ns_since_epoch(), 0u);
    EXPECT_EQ(play.end_time_as_ns_since_epoch(), 18446744073709000000ull);
    EXPECT_EQ(play.direction(), api::MD_NONE);
    EXPECT_EQ(play.rate_control(), api::MRC_NONE);
    EXPECT_NE(play.sync_source(), 0u);

    // Metadata conversion traced: 1999999 ns comes out as 1 ms, frame_rate_x10 255 becomes 25 and
    // -15 becomes -1, so the tenths are cut off toward zero.
    api::MediaPacket packet;
    packet.set_sync_source(play.sync_source());
    packet.set_time_as_ns_from_epoch(1999999);
    packet.set_duration(40);
    packet.set_packet_flags(api::MediaPacketFlags(11));
    auto* description = packet.mutable_media_description();
    description->set_frame_rate_x10(255);
    description->set_width(640);
    description->set_height(480);
    description->set_bitrate(1000);
    description->set_bit_per_sample(8);
    recorder.PushMediaPacket(packet, std::string("\x00\x01\x02\xff", 4));
    description->set_frame_rate_x10(-15);
    recorder.PushMediaPacket(packet, "");
    // Without a media description, width and frame rate fall back to 0 in the third packet.
    packet.clear_media_description();
    recorder.PushMediaPacket(packet, "x");
    ASSERT_TRUE(received.WaitForPackets(3));
    auto const packets = received.Packets();
    EXPECT_EQ(packets[0].metadata.timestamp, 1u);
    EXPECT_EQ(packets[0].metadata.duration, 40u);
    EXPECT_EQ(packets[0].metadata.frameRate, 25);
    EXPECT_EQ(packets[0].metadata.width, 640);
    EXPECT_EQ(packets[0].metadata.height, 480);
    EXPECT_EQ(packets[0].metadata.bitrate, 1000);
    EXPECT_EQ(packets[0].metadata.bitsPerSample, 8);
    EXPECT_EQ(packets[0].metadata.flags, 11);
    EXPECT_EQ(packets[0].bytes, std::string("\x00\x01\x02\xff", 4));
    EXPECT_EQ(packets[1].metadata.frameRate, -1);
    EXPECT_EQ(packets[2].metadata.width, 0);
    EXPECT_EQ(packets[2].metadata.frameRate, 0);
}

TEST_F(PlaybackChannelTest, OptionsAndCommandsReachTheRecorder)
{
    MJPEGPlaybackChannel channel;
    ASSERT_EQ(nvr.CreateMJPEGPlaybackChannel(channel, "cam"), 0);
    // With options {1000, 2000, 3} the command carries start 1000 ms and end 2000 ms as 1000000000
    // and 2000000000 ns, and, as the checks below expect, backward direction with rate control
    // enabled.
    Sent([&] { return channel.AsyncPlay(PlaybackOptions{1000, 2000, 3}, nullptr, nullptr); });
    auto base = recorder.Frames().size();
    auto const play = LastCommand<api::MediaPlayCommand>(recorder, 7);
    EXPECT_EQ(play.start_time_as_ns_since_epoch(), 1000000000u);
    EXPECT_EQ(play.end_time_as_ns_since_epoch(), 2000000000u);
    EXPECT_EQ(play.direction(), api::MD_BACKWARD);
    EXPECT_EQ(play.rate_control(), api::MRC_ENABLED);

    // Each row runs one call, names the command id it must produce (9 pause, 11 direction, 10
    // speed, 8 seek) and parses that command's payload.
    struct Case {
        const char* name;
        std::function<int()> call;
        int commandId;
        std::function<void(std::string const&)> check;
    };
    // Pause(true) sends 1 and Pause(false) sends 2. Forward sends 1 and the out-of-range
    // Direction(7) sends 2. ChangeSpeed(-1) arrives as 4294967295, the int wrapped to 32 unsigned
    // bits. Seek(1000) sends 1000 ms as 1000000000 ns with a sync id different from the play's.
    Case const cases[] = {
        {"pause", [&] { return channel.Pause(true); }, 9,
         [](std::string const& p) { api::MediaPauseCommand c; c.ParseFromString(p); EXPECT_EQ(c.pause(), 1); }},
        {"resume", [&] { return channel.Pause(false); }, 9,
         [](std::string const& p) { api::MediaPauseCommand c; c.ParseFromString(p); EXPECT_EQ(c.pause(), 2); }},
        {"forward", [&] { return channel.ChangeDirection(Forward); }, 11,
         [](std::string const& p) { api::MediaDirectionCommand c; c.ParseFromString(p); EXPECT_EQ(c.direction(), 1); }},
        {"other direction", [&] { return channel.ChangeDirection(Direction(7)); }, 11,
         [](std::string const& p) { api::MediaDirectionCommand c; c.ParseFromString(p); EXPECT_EQ(c.direction(), 2); }},
        {"speed", [&] { return channel.ChangeSpeed(-1); }, 10,
         [](std::string const& p) { api::MediaSpeedCommand c; c.ParseFromString(p); EXPECT_EQ(c.speed(), 4294967295u); }},
        {"seek", [&] { return channel.Seek(1000); }, 8,
         [&](std::string const& p) {
             api::MediaSeekCommand c;
             c.ParseFromString(p);
             EXPECT_EQ(c.seek_time_as_ns_since_epoch(), 1000000000u);
             EXPECT_NE(c.sync_source(), play.sync_source());
         }},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(row.call(), 0);
        // base is advanced before the wait, so each row waits for exactly its own frame and
        // Frames().back() is that frame.
        AwaitFrames(++base);
        auto const frame = recorder.Frames().back();
        EXPECT_EQ(frame.commandClass, 4);
        EXPECT_EQ(frame.commandId, row.commandId);
        EXPECT_EQ(frame.sequence, 0u);
        row.check(frame.payload);
    }
}

TEST_F(PlaybackChannelTest, SeekDropsPacketsOfTheOldPosition)
{
    // Playing from 5000 ms, with the recorder's pushed packets spaced 40 ms apart, gives 5000,
    // 5040 and 5080.
    GenericPlaybackChannel channel;
    ASSERT_EQ(nvr.CreateGenericPlaybackChannel(channel, "cam"), 0);
    Sent([&] { return channel.AsyncPlay(PlaybackOptions{5000, 0, 0}, &Received::OnPacket, &received); });
    AwaitSync();
    recorder.PushPlaybackPackets(3, "old");
    ASSERT_TRUE(received.WaitForPackets(3));
    auto const oldSync = recorder.PlaybackState().syncSource;

    Sent([&] { return channel.Seek(9000); });
    // Waiting until the recorder has switched sync id ensures the stale packet below goes out
    // after the seek has taken effect.
    ASSERT_TRUE(sdk_testing::WaitUntil([&] { return recorder.PlaybackState().syncSource != oldSync; }));
    // A packet still tagged with the old sync id must be dropped, so five packets arrive rather
    // than six, and the fourth already carries the seek position.
    api::MediaPacket stale;
    stale.set_sync_source(oldSync);
    stale.set_time_as_ns_from_epoch(5000000000ull);
    recorder.PushMediaPacket(stale, "stale");
    recorder.PushPlaybackPackets(2, "new");
    ASSERT_TRUE(received.WaitForPackets(5));
    auto const packets = received.Packets();
    ASSERT_EQ(packets.size(), 5u);
    // In order, from the play position, then from the seek position.
    EXPECT_EQ(packets[0].metadata.timestamp, 5000u);
    EXPECT_EQ(packets[1].metadata.timestamp, 5040u);
    EXPECT_EQ(packets[2].metadata.timestamp, 5080u);
    EXPECT_EQ(packets[3].metadata.timestamp, 9000u);
    EXPECT_EQ(packets[3].bytes, "new");
    EXPECT_EQ(packets[4].metadata.timestamp, 9040u);
}

// The recorder object's own session gets none of the playback's packets,
// a paused playback gets none at all, and the speed spaces the time stamps.
TEST_F(PlaybackChannelTest, PacketsReachOnlyThePlayingSessionWithPauseAndSpeedApplied)
{
    H264PlaybackChannel channel;
    ASSERT_EQ(nvr.CreateH264PlaybackChannel(channel, "cam"), 0);
    // Plays from 1000 ms. FramesSent counts the frames the recorder sends to any session, so two
    // packets must raise it by exactly two, with none going to the recorder object's own session.
    Sent([&] { return channel.AsyncPlay(PlaybackOptions{1000, 0, 0}, &Received::OnPacket, &received); });
    AwaitSync();
    auto sent = recorder.FramesSent();
    recorder.PushPlaybackPackets(2, "a");
    ASSERT_TRUE(received.WaitForPackets(2));
    ASSERT_TRUE(recorder.WaitForFramesSent(sent + 2, 5s));
    EXPECT_EQ(recorder.FramesSent(), sent + 2);

    Sent([&] { return channel.Pause(true); });
    ASSERT_TRUE(sdk_testing::WaitUntil([&] { return recorder.PlaybackState().paused; }));
    sent = recorder.FramesSent();
    // While paused, the pushed packets produce no frames at all; the count is read right after
    // pushing.
    recorder.PushPlaybackPackets(2, "paused");
    EXPECT_EQ(recorder.FramesSent(), sent);

    Sent([&] { return channel.Pause(false); });
    // Speed 4 times 40 ms gives 160 ms: after the pause the timestamps go on at 1080 and then
    // 1240.
    Sent([&] { return channel.ChangeSpeed(4); });
    ASSERT_TRUE(sdk_testing::WaitUntil(
        [&] { return !recorder.PlaybackState().paused && recorder.PlaybackState().speed == 4; }));
    recorder.PushPlaybackPackets(2, "fast");
    ASSERT_TRUE(received.WaitForPackets(4));
    std::vector<std::string> got;
    for (auto const& packet : received.Packets()) {
        got.push_back(packet.bytes + "@" + std::to_string(packet.metadata.timestamp));
    }
    // Going on from where the pause left it, 40 ms times the speed apart.
    EXPECT_EQ(got, (std::vector<std::string>{"a@1000", "a@1040", "fast@1080", "fast@1240"}));
}

TEST_F(PlaybackChannelTest, NullCallbackKeepsTheStoredOneAndOnPlaybackSwitches)
{
    H264PlaybackChannel channel;
    ASSERT_EQ(nvr.CreateH264PlaybackChannel(channel, "cam"), 0);
    // No callback is stored yet, so this play has nothing to deliver packets to.
    Sent([&] { return channel.AsyncPlay(nullptr, nullptr); });
    AwaitSync();
    recorder.PushPlaybackPackets(1, "lost");
    auto const played = recorder.PlaybackState().syncSource;
    // A seek retires the play's sync id, so the packet above is dropped
    // even if it is handled only after the callback below is stored.
    Sent([&] { return channel.Seek(0); });
    AwaitSync(played);
    auto const sync = recorder.PlaybackState().syncSource;
    ASSERT_EQ(channel.OnPlayback(&Received::OnPacket, &received), 0);
    // Ignored: an empty payload and a JSON serialiser.
    api::MediaPacket packet;
    packet.set_sync_source(sync);
    // Both frames are class 4, id 6 with sequence 0 and must be dropped; only kept reaches the
    // callback, which the final count of two confirms.
    recorder.SendFrame(4, 6, 0, "", "empty");
    recorder.SendFrame(4, 6, 0, packet.SerializeAsString(), "json", 1);
    recorder.PushPlaybackPackets(1, "kept");
    ASSERT_TRUE(received.WaitForPackets(1));
    // A null callback to AsyncPlay keeps the stored one.
    Sent([&] { return channel.AsyncPlay(nullptr, nullptr); });
    // The null-callback AsyncPlay starts a new play with a new sync id; waiting for it keeps again
    // from being pushed on the old one.
    ASSERT_TRUE(sdk_testing::WaitUntil([&] { return recorder.PlaybackState().syncSource != sync; }));
    recorder.PushPlaybackPackets(1, "again");
    ASSERT_TRUE(received.WaitForPackets(2));
    auto const packets = received.Packets();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].bytes, "kept");
    EXPECT_EQ(packets[1].bytes, "again");
}

TEST_F(PlaybackChannelTest, LostRecorderCallsErrorOnceThenCommandsGiveThree)
{
    // Held in a unique_ptr so the channel can be destroyed at a chosen point, after the connection
    // is gone.
    auto owned = std::make_unique<H264PlaybackChannel>();
    auto& channel = *owned;
    ASSERT_EQ(nvr.CreateH264PlaybackChannel(channel, "cam"), 0);
    // OnError takes no user pointer; the error callback receives the &received given to AsyncPlay
    // on the next line.
    ASSERT_EQ(channel.OnError(&Received::OnError), 0);
    ASSERT_EQ(channel.AsyncPlay(&Received::OnPacket, &received), 0);
    // Dropping the recorder's sessions makes the channel report one error through the callback.
    // After that, commands return 3 and the error text names the method's signature.
    recorder.ResetSessions();
    ASSERT_TRUE(received.WaitForErrors(1));
    EXPECT_EQ(received.errors.front(), "Not connected to BASALT NVR");
    EXPECT_EQ(channel.Pause(true), 3);
    EXPECT_EQ(ErrorText(), "Error in H264PlaybackChannel::Pause(bool): Not connected to BASALT NVR");
    EXPECT_EQ(channel.Seek(1), 3);
    EXPECT_EQ(ErrorText(), "Error in H264PlaybackChannel::Seek(TimeType): Not connected to BASALT NVR");
    auto const before = sdk_testing::FramesOf(recorder, 4, 5).size();
    owned.reset();
    // No dispose request after the session ended by itself; one error call.
    EXPECT_EQ(sdk_testing::FramesOf(recorder, 4, 5).size(), before);
    EXPECT_EQ(received.errors.size(), 1u);
}

TEST_F(PlaybackChannelTest, DestroyingAConnectedChannelDisposesItWithoutErrorCall)
{
    {
        AACPlaybackChannel channel;
        ASSERT_EQ(nvr.CreateAACPlaybackChannel(channel, "cam"), 0);
        ASSERT_EQ(channel.OnError(&Received::OnError), 0);
        ASSERT_EQ(channel.AsyncPlay(&Received::OnPacket, &received), 0);
    }
    // Class 4, id 5 is the dispose request; the destructor at the end of the block sends exactly
    // one.
    EXPECT_EQ(sdk_testing::FramesOf(recorder, 4, 5).size(), 1u);
    EXPECT_TRUE(received.errors.empty());
}

TEST_F(PlaybackChannelTest, FailuresOfCreationAndEmptyFacades)
{
    // A default-constructed channel is an empty facade: every call returns 2 without reaching the
    // recorder.
    H264PlaybackChannel empty;
    EXPECT_EQ(empty.OnPlayback(nullptr, nullptr), 2);
    EXPECT_EQ(empty.OnError(nullptr), 2);
    EXPECT_EQ(empty.AsyncPlay(nullptr, nullptr), 2);
    EXPECT_EQ(empty.AsyncPlay(DefaultPlaybackOptions(), nullptr, nullptr), 2);
    EXPECT_EQ(empty.Pause(true), 2);
    EXPECT_EQ(empty.Seek(0), 2);
    EXPECT_EQ(empty.ChangeDirection(Forward), 2);
    EXPECT_EQ(empty.ChangeSpeed(1), 2);

    // A BasaltNVR that was never given a connection also returns 2.
    BasaltNVR never;
    EXPECT_EQ(never.CreateH264PlaybackChannel(empty, "cam"), 2);

    EXPECT_EQ(nvr.CreateH264PlaybackChannel(empty, nullptr), 1);
    EXPECT_EQ(ErrorText(), "Error Initializing CreateH264PlaybackChannel: channel id is null");

    // Once the recorder refuses creation, the call returns 1 and refused stays empty, so Pause
    // returns 2.
    recorder.SetCreateSucceeds(false);
    GenericPlaybackChannel refused;
    EXPECT_EQ(nvr.CreateGenericPlaybackChannel(refused, "cam"), 1);
    EXPECT_EQ(ErrorText(), "Error Initializing CreateGenericPlaybackChannel: Failed to create playback channel");
    EXPECT_EQ(refused.Pause(true), 2);
}

// Destroys the channel from inside its own packet callback.
struct SelfDestroy {
    // Deletes the channel from the SDK's packet callback; done is atomic because the test thread
    // reads it in its wait predicate.
    static void OnPacket(PacketMetadata, const unsigned char*, unsigned int, void* user)
    {
        auto* self = static_cast<SelfDestroy*>(user);
        delete self->channel;
        self->done = true;
        self->changed.notify_all();
    }
    H264PlaybackChannel* channel = nullptr;
    std::atomic<bool> done{false};
    std::mutex mutex;
    std::condition_variable_any changed;
};

TEST_F(PlaybackChannelTest, DestroyingAChannelInsideItsCallbackNeitherHangsNorAborts)
{
    SelfDestroy state;
    // Allocated with new because the callback, not the test, deletes it.
    state.channel = new H264PlaybackChannel;
    ASSERT_EQ(nvr.CreateH264PlaybackChannel(*state.channel, "cam"), 0);
    Sent([&] { return state.channel->AsyncPlay(&SelfDestroy::OnPacket, &state); });
    AwaitSync();
    recorder.PushPlaybackPackets(1, "x");
    {
        std::unique_lock lock(state.mutex);
        // Passing means that the delete inside the callback returned rather than deadlocking in
        // the channel's teardown.
        ASSERT_TRUE(state.changed.wait_for(lock, 5s, [&] { return state.done.load(); }));
    }
    // The teardown finishes on its own thread and disposes the channel.
    EXPECT_TRUE(sdk_testing::WaitUntil([&] { return sdk_testing::FramesOf(recorder, 4, 5).size() == 1; }));
}

} // namespace

namespace {

// Destroys the channel from inside its error callback, on its I/O thread.
struct SelfDestroyOnError {
    // Deletes the channel from inside its error callback, then sets done under the mutex so that
    // the test's wait sees it.
    static void OnError(const char*, void* user)
    {
        auto* self = static_cast<SelfDestroyOnError*>(user);
        delete self->channel;
        std::lock_guard lock(self->mutex);
        self->done = true;
        self->changed.notify_all();
    }
    MJPEGPlaybackChannel* channel = nullptr;
    bool done = false;
    std::mutex mutex;
    std::condition_variable changed;
};

TEST_F(PlaybackChannelTest, DestroyingAChannelInsideItsErrorCallbackNeitherHangsNorAborts)
{
    SelfDestroyOnError state;
    state.channel = new MJPEGPlaybackChannel;
    ASSERT_EQ(nvr.CreateMJPEGPlaybackChannel(*state.channel, "cam"), 0);
    // OnPlayback with a null function still stores &state as the user pointer that the error
    // callback receives, since OnError itself takes none.
    ASSERT_EQ(state.channel->OnPlayback(nullptr, &state), 0);
    ASSERT_EQ(state.channel->OnError(&SelfDestroyOnError::OnError), 0);
    // Waiting for two open sessions makes sure the channel's session exists when the reset drops
    // it.
    ASSERT_TRUE(recorder.WaitForOpenSessions(2, 5s));
    recorder.ResetSessions();
    std::unique_lock lock(state.mutex);
    // The error path must reach the callback and survive its delete within five seconds.
    EXPECT_TRUE(state.changed.wait_for(lock, 5s, [&] { return state.done; }));
}

} // namespace
