/*
 * Drives the SDK's record channels against the test recorder and checks the frames it captures.
 * Each write becomes one class 4, id 3 frame, with the packet metadata in its protobuf payload and
 * the media bytes in its additional part. Written runs a write and waits for the frame only when
 * the write returned 0, and LastRecorded parses the newest record frame and checks its header.
 * Done collects the write-done callbacks through the void* user pointer, so the tests can tell
 * which writes were handed back and on which thread. Further tests cover H.264 ordering rules, the
 * size limit, lost connections, disposal order and device registration.
 */
#include <halvoran/sdk/RecordChannel.h>

#include "SdkTesting.h"

#include <halvoran/sdk/BasaltNVR.h>
#include <halvoran/sdk/Sdk.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Halvoran::SDK;
using namespace std::chrono_literals;
namespace api = Halvoran::WebSocketApi;

std::string ErrorText() { return GetLastErrorMessage(); }

// Counts write-done calls and the thread each ran on.
struct Done {
    // Write-done callback: it receives the caller's own data pointer and length, so the tests
    // compare the pointer with the buffer they wrote from, and the thread id shows whether it ran
    // on the caller's thread.
    static void OnDone(const unsigned char* data, unsigned int length, void* user)
    {
        auto* self = static_cast<Done*>(user);
        {
            std::lock_guard lock(self->mutex);
            self->calls.push_back({data, length, std::this_thread::get_id()});
        }
        self->changed.notify_all();
    }

    // Waits up to five seconds for at least count calls and returns false on timeout.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return calls.size() >= count; });
    }

    struct Call {
        const unsigned char* data;
        unsigned int length;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Call> calls;
};

// Views a string's bytes as the unsigned char pointer the write calls take, without copying them.
const unsigned char* Bytes(std::string const& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Field order, as the packet checks confirm: timestamp 1000 ms, duration 40, width 640, height
// 480, frame rate 25, bitrate 2000, bits per sample 16, then flags.
PacketMetadata Metadata(std::int32_t flags = 0)
{
    return PacketMetadata{1000, 40, 640, 480, 25, 2000, 16, flags};
}

class RecordChannelTest : public sdk_testing::RecorderTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(BasaltNVR::Create(nvr, "127.0.0.1", Port(), "admin", "secret", "dev1", "10.0.0.9"), 0)
            << ErrorText();
    }

    // The latest record frame, with its packet.
    api::MediaPacket LastRecorded(std::string* media = nullptr)
    {
        // Record frames are class 4, id 3. The raw size check shows a 16-byte header followed by
        // the payload and the media carried in additional; the media is copied out only when a
        // pointer is given.
        auto const frames = sdk_testing::FramesOf(recorder, 4, 3);
        EXPECT_FALSE(frames.empty());
        api::MediaPacket packet;
        if (frames.empty()) {
            return packet;
        }
        auto const& frame = frames.back();
        EXPECT_EQ(frame.sequence, 0u);
        EXPECT_EQ(frame.version, 2);
        EXPECT_EQ(frame.serialiser, 2);
        EXPECT_EQ(frame.flags, 0);
        EXPECT_EQ(frame.raw.size(), 16 + frame.payload.size() + frame.additional.size());
        EXPECT_TRUE(packet.ParseFromString(frame.payload));
        if (media != nullptr) {
            *media = frame.additional;
        }
        return packet;
    }

    // Runs a write and waits until the recorder has its frame.
    int Written(std::function<int()> const& write)
    {
        auto const before = recorder.Frames().size();
        auto const code = write();
        // Failed writes send nothing, so waiting only on success avoids a five-second timeout for
        // every refused case.
        if (code == 0) {
            EXPECT_TRUE(recorder.WaitForFrames(before + 1, 5s));
        }
        return code;
    }

    BasaltNVR nvr;
    Done done;
};

TEST_F(RecordChannelTest, EachKindSendsItsPacketAndBytes)
{
    MJPEGRecordChannel mjpeg;
    AACRecordChannel aac;
    GenericRecordChannel generic;
    ASSERT_EQ(nvr.CreateMJPEGRecordChannel(mjpeg, "cam/video"), 0) << ErrorText();
    ASSERT_EQ(nvr.CreateAACRecordChannel(aac, "cam/audio"), 0) << ErrorText();
    ASSERT_EQ(nvr.CreateGenericRecordChannel(generic, "cam/meta"), 0) << ErrorText();

    std::string const media("\xff\xd8\x00\x01payload\x00", 12);
    struct Case {
        const char* name;
        std::function<int(PacketMetadata)> write;
        int major;
        int type;
        const char* channel;
    };
    // Per kind the description carries major type and media type: MJPEG 1 and 4, AAC 2 and 9,
    // generic 3 and 15. Each packet's source id is the channel id given at creation.
    Case const cases[] = {
        {"mjpeg", [&](PacketMetadata m) { return mjpeg.AsyncWrite(m, Bytes(media), 12, &Done::OnDone, &done); }, 1, 4,
         "cam/video"},
        {"aac", [&](PacketMetadata m) { return aac.AsyncWrite(m, Bytes(media), 12, &Done::OnDone, &done); }, 2, 9,
         "cam/audio"},
        {"generic", [&](PacketMetadata m) { return generic.AsyncWrite(m, Bytes(media), 12, &Done::OnDone, &done); },
         3, 15, "cam/meta"},
    };
    std::size_t calls = 0;
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(Written([&] { return row.write(Metadata()); }), 0) << ErrorText();
        std::string received;
        auto const packet = LastRecorded(&received);
        EXPECT_EQ(received, media);
        // Metadata() has flags 0, which go out as 15; clock frequency 90000 and frame rate 25
        // times ten, 250, are filled in for every kind.
        EXPECT_EQ(packet.packet_flags(), 15);
        EXPECT_EQ(packet.time_as_ns_from_epoch(), 1000000000u);
        EXPECT_EQ(packet.source_id(), row.channel);
        EXPECT_EQ(packet.duration(), 40u);
        EXPECT_EQ(packet.packet_length(), 12u);
        EXPECT_EQ(packet.sync_source(), 0u);
        auto const& description = packet.media_description();
        EXPECT_EQ(description.media_type(), row.type);
        EXPECT_EQ(description.major_type(), row.major);
        EXPECT_EQ(description.frame_rate_x10(), 250);
        EXPECT_EQ(description.clock_frequency(), 90000);
        EXPECT_EQ(description.width(), 640);
        EXPECT_EQ(description.height(), 480);
        EXPECT_EQ(description.bitrate(), 2000);
        EXPECT_EQ(description.bit_per_sample(), 16);
        // Flags of the caller's own pass unchanged.
        ASSERT_EQ(Written([&] { return row.write(Metadata(1)); }), 0);
        EXPECT_EQ(LastRecorded().packet_flags(), 1);
        // Each row makes two writes, so the done count grows by two; the last call hands back the
        // same buffer pointer and length 12.
        calls += 2;
        ASSERT_TRUE(done.WaitFor(calls));
        EXPECT_EQ(done.calls.back().data, Bytes(media));
        EXPECT_EQ(done.calls.back().length, 12u);
    }
    // The recorder learnt of the SDK's device once.
    EXPECT_EQ(sdk_testing::FramesOf(recorder, 1, 5).size(), 1u);
    api::CreateDeviceRequest registration;
    ASSERT_TRUE(registration.ParseFromString(sdk_testing::FramesOf(recorder, 1, 5)[0].payload));
    EXPECT_EQ(registration.device().id(), "dev1");
    EXPECT_EQ(registration.device().net_address().ip(), "10.0.0.9");
    EXPECT_EQ(registration.device().net_address().port(), 10000u);
    EXPECT_EQ(registration.device().type(), api::DT_SDK);
}

TEST_F(RecordChannelTest, H264OrderStartCodeAndUnitTypes)
{
    H264RecordChannel channel;
    ASSERT_EQ(nvr.CreateH264RecordChannel(channel, "cam"), 0) << ErrorText();
    std::string const sps("\x00\x00\x00\x01\x67\x42", 6);
    std::string const pps("\x00\x00\x00\x01\x68\xce", 6);
    std::string const idr("\x00\x00\x00\x01\x25\x88", 6);
    std::string const slice("\x00\x00\x00\x01\x41\x9a", 6);
    std::string const shortCode("\x00\x00\x01\x67\x42", 5);
    // Each helper writes the whole string through the matching NAL-unit method with the shared
    // done callback.
    auto sendSps = [&](std::string const& d) { return channel.AsyncWriteSPS(Metadata(), Bytes(d), d.size(), &Done::OnDone, &done); };
    auto sendPps = [&](std::string const& d) { return channel.AsyncWritePPS(Metadata(), Bytes(d), d.size(), &Done::OnDone, &done); };
    auto sendI = [&](std::string const& d) { return channel.AsyncWriteIFrame(Metadata(), Bytes(d), d.size(), &Done::OnDone, &done); };
    auto sendP = [&](std::string const& d) { return channel.AsyncWritePFrame(Metadata(), Bytes(d), d.size(), &Done::OnDone, &done); };

    struct Case {
        const char* name;
        std::function<int()> write;
        int code;
        std::string text; // error text, or the packet flags sent
    };
    Case const cases[] = {
        {"P before I", [&] { return sendP(slice); }, 5,
         "Error in H264RecordChannel::AsyncWritePFrame: An I-frame must be written before any P-frames"},
        {"I before PPS", [&] { return sendI(idr); }, 5,
         "Error in H264RecordChannel::AsyncWriteIFrame: SPS and PPS must be written before an I-frame"},
        {"three-byte start code", [&] { return sendSps(shortCode); }, 5,
         "Error in H264RecordChannel::AsyncWriteSPS: H.264 data must begin with NAL start code"},
        {"too short", [&] { return channel.AsyncWriteSPS(Metadata(), Bytes(sps), 4, &Done::OnDone, &done); }, 5,
         "Error in H264RecordChannel::AsyncWriteSPS: H.264 data must begin with NAL start code"},
        {"null data", [&] { return channel.AsyncWriteSPS(Metadata(), nullptr, 6, &Done::OnDone, &done); }, 1,
         "Error in H264RecordChannel::AsyncWriteSPS: data pointer is null"},
        {"nothing", [&] { return channel.AsyncWriteSPS(Metadata(), nullptr, 0, &Done::OnDone, &done); }, 5,
         "Error in H264RecordChannel::AsyncWriteSPS: H.264 data must begin with NAL start code"},
        {"SPS of type 8", [&] { return sendSps(pps); }, 5,
         "Error in H264RecordChannel::AsyncWriteSPS: SPS must have NAL unit type of 7"},
        {"SPS", [&] { return sendSps(sps); }, 0, "139"},
        {"I after SPS only", [&] { return sendI(idr); }, 5,
         "Error in H264RecordChannel::AsyncWriteIFrame: SPS and PPS must be written before an I-frame"},
        {"PPS", [&] { return sendPps(pps); }, 0, "139"},
        {"I of type 1", [&] { return sendI(slice); }, 5,
         "Error in H264RecordChannel::AsyncWriteIFrame: I-frame must have NAL unit type of 5"},
        {"I", [&] { return sendI(idr); }, 0, "143"},
        {"P of type 5", [&] { return sendP(idr); }, 5,
         "Error in H264RecordChannel::AsyncWritePFrame: P-frame must have NAL unit type of 1"},
        {"P", [&] { return sendP(slice); }, 0, "13"},
    };
    std::size_t sent = 0;
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        auto const framesBefore = sdk_testing::FramesOf(recorder, 4, 3).size();
        ASSERT_EQ(Written(row.write), row.code);
        if (row.code == 0) {
            ++sent;
            EXPECT_EQ(std::to_string(LastRecorded().packet_flags()), row.text);
        } else {
            EXPECT_EQ(ErrorText(), row.text);
            // A refused unit must not reach the recorder, so the count of record frames stays as
            // it was.
            EXPECT_EQ(sdk_testing::FramesOf(recorder, 4, 3).size(), framesBefore);
        }
    }
    // Only the sent units were handed back.
    ASSERT_TRUE(done.WaitFor(sent));
    EXPECT_EQ(done.calls.size(), sent);
}

TEST_F(RecordChannelTest, SizeLimitAndEmptyPackets)
{
    GenericRecordChannel channel;
    ASSERT_EQ(nvr.CreateGenericRecordChannel(channel, "cam"), 0);
    // 2097152 bytes are refused with 1 while 2097151 are sent, so the limit lies between the two.
    // The refusal calls done at once on the caller's thread, which is why calls can be read
    // without waiting.
    std::string const big(2097152, 'x');
    EXPECT_EQ(channel.AsyncWrite(Metadata(), Bytes(big), 2097152, &Done::OnDone, &done), 1);
    EXPECT_EQ(ErrorText(), "Error in GenericRecordChannel::AsyncWrite: Data buffer is too large");
    ASSERT_EQ(done.calls.size(), 1u);
    EXPECT_EQ(done.calls[0].thread, std::this_thread::get_id());

    ASSERT_EQ(Written([&] { return channel.AsyncWrite(Metadata(), Bytes(big), 2097151, &Done::OnDone, &done); }), 0);
    std::string received;
    LastRecorded(&received);
    // big.substr(1) is 2097151 copies of x, the same bytes that were sent.
    EXPECT_EQ(received, big.substr(1));

    // A null pointer with length 0 is sent as an empty packet, while null with length 3 is refused
    // with 1.
    ASSERT_EQ(Written([&] { return channel.AsyncWrite(Metadata(), nullptr, 0, &Done::OnDone, &done); }), 0);
    auto const packet = LastRecorded(&received);
    EXPECT_EQ(packet.packet_length(), 0u);
    EXPECT_EQ(received, "");
    EXPECT_EQ(channel.AsyncWrite(Metadata(), nullptr, 3, &Done::OnDone, &done), 1);
    EXPECT_EQ(ErrorText(), "Error in GenericRecordChannel::AsyncWrite: data pointer is null");
    // At least three calls by now: the oversize refusal and the two sent writes.
    ASSERT_TRUE(done.WaitFor(3));
}

TEST_F(RecordChannelTest, LostConnectionGivesThreeWithoutCallback)
{
    AACRecordChannel channel;
    ASSERT_EQ(nvr.CreateAACRecordChannel(channel, "cam"), 0);
    // The channel notices the dropped session asynchronously, so the test polls until a write
    // returns 3 instead of expecting it at once.
    recorder.ResetSessions();
    std::string const media = "abc";
    ASSERT_TRUE(sdk_testing::WaitUntil([&] {
        return channel.AsyncWrite(Metadata(), Bytes(media), 3, nullptr, nullptr) == 3;
    }));
    EXPECT_EQ(ErrorText(), "Error in AACRecordChannel::AsyncWrite: Not connected to BASALT NVR");
    done.calls.clear();
    // Even with a callback given, the write returns 3 and never calls it.
    EXPECT_EQ(channel.AsyncWrite(Metadata(), Bytes(media), 3, &Done::OnDone, &done), 3);
    EXPECT_TRUE(done.calls.empty());
}

TEST_F(RecordChannelTest, DestructionDisposesAfterQueuedFrames)
{
    // Four writes of 100000 bytes give the queue something to flush when the channel is destroyed.
    std::string const media(100000, 'm');
    {
        MJPEGRecordChannel channel;
        ASSERT_EQ(nvr.CreateMJPEGRecordChannel(channel, "cam"), 0);
        for (int i = 0; i < 4; ++i) {
            ASSERT_EQ(channel.AsyncWrite(Metadata(), Bytes(media), media.size(), &Done::OnDone, &done), 0);
        }
    }
    // By the end of the block all four done calls have run, so the destructor waits for the queued
    // writes.
    EXPECT_EQ(done.calls.size(), 4u);
    auto const frames = recorder.Frames();
    std::vector<int> order;
    for (auto const& frame : frames) {
        if (frame.commandClass == 4 && (frame.commandId == 3 || frame.commandId == 2)) {
            order.push_back(frame.commandId);
        }
    }
    // Class 4, id 2 is the record channel's dispose request, expected only after all four record
    // frames.
    EXPECT_EQ(order, (std::vector<int>{3, 3, 3, 3, 2}));
}

TEST_F(RecordChannelTest, RegistrationOnceRetriedAfterRefusalAndRemoved)
{
    // With creation refused, the first record channel's device registration fails with 1 and the
    // recorder's reason in the text. A retry after allowing it registers again, giving two class
    // 1, id 5 frames, and the second channel adds none.
    recorder.SetCreateSucceeds(false);
    H264RecordChannel first;
    EXPECT_EQ(nvr.CreateH264RecordChannel(first, "cam"), 1);
    EXPECT_EQ(ErrorText(), "Error Initializing CreateH264RecordChannel: Failed to create device on NVR: refused by the test recorder");
    recorder.SetCreateSucceeds(true);
    ASSERT_EQ(nvr.CreateH264RecordChannel(first, "cam"), 0) << ErrorText();
    MJPEGRecordChannel second;
    ASSERT_EQ(nvr.CreateMJPEGRecordChannel(second, "cam"), 0);
    EXPECT_EQ(sdk_testing::FramesOf(recorder, 1, 5).size(), 2u);

    // A refused create request closes the new channel again.
    recorder.SetCreateSucceeds(false);
    AACRecordChannel refused;
    EXPECT_EQ(nvr.CreateAACRecordChannel(refused, "cam"), 1);
    EXPECT_EQ(ErrorText(), "Error Initializing CreateAACRecordChannel: Failed to create recording channel");

    // Class 1, id 6 is device removal. None is sent by the refusals above, nor by gone, which
    // created no record channel.
    EXPECT_EQ(sdk_testing::FramesOf(recorder, 1, 6).size(), 0u);
    {
        BasaltNVR gone;
        ASSERT_EQ(BasaltNVR::Create(gone, "127.0.0.1", Port(), "admin", "secret", "dev1", "a"), 0);
    }
    EXPECT_EQ(sdk_testing::FramesOf(recorder, 1, 6).size(), 0u);
    // Calling Initialise on the already connected nvr, which had registered dev1, is what triggers
    // the removal checked below.
    nvr.Initialise("127.0.0.1", Port(), "admin", "secret", "dev1", "a");
    // The replaced recorder removed its registration.
    api::RemoveDeviceRequest removal;
    ASSERT_EQ(sdk_testing::FramesOf(recorder, 1, 6).size(), 1u);
    ASSERT_TRUE(removal.ParseFromString(sdk_testing::FramesOf(recorder, 1, 6)[0].payload));
    EXPECT_EQ(removal.id(), "dev1");
}

TEST_F(RecordChannelTest, EmptyFacadesAndRecorder)
{
    H264RecordChannel h264;
    MJPEGRecordChannel mjpeg;
    std::string const media = "\x00\x00\x00\x01\x67";
    // Empty facades return 2 and never call done; the SPS bytes are valid, so the code comes from
    // the empty facade alone.
    EXPECT_EQ(h264.AsyncWriteSPS(Metadata(), Bytes(media), 5, &Done::OnDone, &done), 2);
    EXPECT_EQ(mjpeg.AsyncWrite(Metadata(), Bytes(media), 5, &Done::OnDone, &done), 2);
    EXPECT_TRUE(done.calls.empty());
    BasaltNVR never;
    // An uninitialised BasaltNVR returns 2, and a null channel id on a connected one returns 1.
    EXPECT_EQ(never.CreateMJPEGRecordChannel(mjpeg, "cam"), 2);
    EXPECT_EQ(nvr.CreateMJPEGRecordChannel(mjpeg, nullptr), 1);
}

} // namespace
