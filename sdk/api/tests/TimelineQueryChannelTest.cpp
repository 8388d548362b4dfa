/*
 * Tests the timeline query channel against a loopback test recorder. Each test creates a BasaltNVR
 * connection in SetUp, creates a channel from it and starts queries through AsyncQuery with the
 * static callbacks of Query. Those callbacks run on SDK threads and record ranges, completion
 * counts and error texts under Query's mutex, waking Wait. The tests then inject frames through
 * the recorder and check the ranges, the refusal codes and texts, and which frames the SDK sent to
 * the recorder.
 */
#include <halvoran/sdk/TimelineQueryChannel.h>

#include "SdkTesting.h"

#include <halvoran/sdk/BasaltNVR.h>
#include <halvoran/sdk/Sdk.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace Halvoran::SDK;
using namespace std::chrono_literals;
namespace api = Halvoran::WebSocketApi;

std::string ErrorText() { return GetLastErrorMessage(); }

struct Query {
    // Casts the user pointer back to the Query passed to AsyncQuery; every callback locks and
    // notifies so Wait sees each change.
    static void OnRange(const TimeRange& range, void* user)
    {
        auto* self = static_cast<Query*>(user);
        std::lock_guard lock(self->mutex);
        self->ranges.push_back({range.startTime, range.endTime});
        self->changed.notify_all();
    }
    static void OnComplete(void* user)
    {
        auto* self = static_cast<Query*>(user);
        std::lock_guard lock(self->mutex);
        ++self->completions;
        self->changed.notify_all();
    }
    static void OnError(const char* text, void* user)
    {
        auto* self = static_cast<Query*>(user);
        std::lock_guard lock(self->mutex);
        self->errors.emplace_back(text);
        self->changed.notify_all();
    }
    template <typename Predicate>
    bool Wait(Predicate predicate)
    {
        std::unique_lock lock(mutex);
        // Gives up after 5 s; returns the predicate's last value, evaluated under the lock.
        return changed.wait_for(lock, 5s, predicate);
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<TimeType, TimeType>> ranges;
    int completions = 0;
    std::vector<std::string> errors;
};

// A timeline frame: 12 bits of one second each from 1,000,000 ms, bits 4 to
// 9 set, raw (media type 11) or as RLE8 tokens (12).
std::string TimelinePacket(int mediaType, int clockFrequency = 1000)
{
    api::MediaPacket packet;
    packet.set_packet_id(7);
    // 1,000,000 ms expressed in nanoseconds.
    packet.set_time_as_ns_from_epoch(1000000ull * 1000000ull);
    // 12,000 ms after the start, so the 12 bits each cover 1,000 ms.
    packet.set_end_time_as_ns_from_epoch(1012000ull * 1000000ull);
    packet.mutable_media_description()->set_media_type(api::MediaType(mediaType));
    packet.mutable_media_description()->set_clock_frequency(clockFrequency);
    packet.set_bit_count(mediaType == 12 ? 24 : 12);
    return packet.SerializeAsString();
}

std::string const kRaw("\xf0\x03", 2);
std::string const kRle8("\x08\x0d\x04", 3);

class TimelineQueryChannelTest : public sdk_testing::RecorderTest {
protected:
    void SetUp() override
    {
        // Connects to the test recorder's loopback port before each test; the failure text is
        // streamed on error.
        ASSERT_EQ(BasaltNVR::Create(nvr, "127.0.0.1", Port(), "admin", "secret", "dev1", "10.0.0.9"), 0)
            << ErrorText();
    }

    // Starts the query; the test recorder answers a start at once with its
    // query-complete frame.
    void Start(TimelineQueryChannel& channel)
    {
        ASSERT_EQ(channel.AsyncQuery(&Query::OnRange, &Query::OnComplete, &query, &Query::OnError), 0)
            << ErrorText();
        // Start's own completion is counted, so later waits look for a count of 2.
        ASSERT_TRUE(query.Wait([&] { return query.completions == 1; }));
    }

    BasaltNVR nvr;
    Query query;
};

TEST_F(TimelineQueryChannelTest, RawAndRunLengthTimelinesGiveTheSameRanges)
{
    TimelineQueryChannel channel;
    ASSERT_EQ(nvr.CreateTimelineQueryChannel(channel, "cam", H264), 0) << ErrorText();
    api::CreateTimelineChannelRequest create;
    // The channel's creation request is the first class-4, command-12 frame the recorder received.
    ASSERT_TRUE(create.ParseFromString(sdk_testing::FramesOf(recorder, 4, 12).at(0).payload));
    EXPECT_EQ(create.device_id(), "dev1");
    EXPECT_EQ(create.source_id(), "cam");
    EXPECT_EQ(create.media_type(), api::MediaType(1));
    EXPECT_FALSE(create.sink_id().empty());
    // The sink id must be a non-empty run of decimal digits only.
    EXPECT_EQ(create.sink_id().find_first_not_of("0123456789"), std::string::npos);

    Start(channel);
    // Starting sent exactly one class-4, command-17 frame.
    EXPECT_EQ(sdk_testing::FramesOf(recorder, 4, 17).size(), 1u);
    recorder.SendFrame(4, 14, 0, TimelinePacket(11), kRaw);
    recorder.SendFrame(4, 14, 0, TimelinePacket(12), kRle8);
    // Ignored: JSON serialiser, another class, an empty payload.
    recorder.SendFrame(4, 14, 0, TimelinePacket(11), kRaw, 1);
    recorder.SendFrame(3, 14, 0, TimelinePacket(11), kRaw);
    recorder.SendFrame(4, 14, 0, "", kRaw);
    // Refused: slots of no or negative length.
    recorder.SendFrame(4, 14, 0, TimelinePacket(11, 0), kRaw);
    recorder.SendFrame(4, 14, 0, TimelinePacket(11, -1000), kRaw);
    recorder.SendFrame(4, 15, 0, "");
    // The second completion comes from the class-4, command-15 frame sent last.
    ASSERT_TRUE(query.Wait([&] { return query.completions == 2; }));
    // Only the raw and the RLE8 frames yield a range; the six frames after them add none.
    ASSERT_EQ(query.ranges.size(), 2u);
    EXPECT_EQ(query.ranges[0], query.ranges[1]);
    // Bit 4 starts at 1,000,000 + 4 × 1,000 = 1,004,000 ms; after bit 9 it ends at 1,000,000 + 10
    // × 1,000 = 1,010,000 ms.
    EXPECT_EQ(query.ranges[0].first, 1004000u);
    EXPECT_EQ(query.ranges[0].second, 1010000u);

    // Complete: no further query, and no dispose request at destruction.
    EXPECT_EQ(channel.AsyncQuery(&Query::OnRange, &Query::OnComplete, &query, nullptr), 3);
    EXPECT_EQ(ErrorText().find("Error in TimelineQueryChannel::AsyncQuery"), 0u);
}

TEST_F(TimelineQueryChannelTest, CompleteChannelSendsNoDisposeButAnOpenOneDoes)
{
    {
        TimelineQueryChannel channel;
        ASSERT_EQ(nvr.CreateTimelineQueryChannel(channel, "cam", AAC), 0);
        Start(channel);
    }
    // The first channel finished its query before it was destroyed, so no class-4, command-13
    // frame was sent.
    EXPECT_EQ(sdk_testing::FramesOf(recorder, 4, 13).size(), 0u);
    {
        TimelineQueryChannel channel;
        ASSERT_EQ(nvr.CreateTimelineQueryChannel(channel, "cam", Generic), 0);
    }
    // The second channel was never started, so destroying it sent one.
    EXPECT_EQ(sdk_testing::FramesOf(recorder, 4, 13).size(), 1u);
}

TEST_F(TimelineQueryChannelTest, LostRecorderCallsErrorOnce)
{
    TimelineQueryChannel channel;
    ASSERT_EQ(nvr.CreateTimelineQueryChannel(channel, "cam", MJPEG), 0);
    // The recorder stops reading: the start stays unanswered while the
    // connection drops.
    auto faults = recorder.GetFaults();
    // With reading stopped, the recorder never answers the start, so the query is still open when
    // the sessions are reset.
    faults.stopReading = true;
    recorder.SetFaults(faults);
    ASSERT_EQ(channel.AsyncQuery(&Query::OnRange, &Query::OnComplete, &query, &Query::OnError), 0);
    recorder.ResetSessions();
    // Waits for exactly one error; the query's completion is never reported.
    ASSERT_TRUE(query.Wait([&] { return query.errors.size() == 1; }));
    EXPECT_EQ(query.errors[0], "Not connected to BASALT NVR");
    // After the lost connection the channel refuses further queries with code 3.
    EXPECT_EQ(channel.AsyncQuery(&Query::OnRange, &Query::OnComplete, &query, nullptr), 3);
}

TEST_F(TimelineQueryChannelTest, RefusalsAndEmptyObjects)
{
    TimelineQueryChannel channel;
    // A channel never created gives code 2.
    EXPECT_EQ(channel.AsyncQuery(&Query::OnRange, &Query::OnComplete, nullptr, nullptr), 2);
    BasaltNVR never;
    // A BasaltNVR never created also gives code 2.
    EXPECT_EQ(never.CreateTimelineQueryChannel(channel, "cam", H264), 2);
    // A connection would have logged in before the call returned.
    auto const logins = recorder.LoginAnswers().size();
    for (auto type : {MediaType(0), MediaType(5)}) {
        SCOPED_TRACE(type);
        // Media types 0 and 5 are refused with code 1 and no login, as the unchanged login count
        // shows.
        EXPECT_EQ(nvr.CreateTimelineQueryChannel(channel, "cam", type), 1);
        EXPECT_EQ(ErrorText(), "Error Initializing CreateTimelineQueryChannel: Media type not recognised");
    }
    EXPECT_EQ(recorder.LoginAnswers().size(), logins);
    recorder.SetCreateSucceeds(false);
    // The recorder refusing creation gives code 1 with its own text.
    EXPECT_EQ(nvr.CreateTimelineQueryChannel(channel, "cam", H264), 1);
    EXPECT_EQ(ErrorText(), "Error Initializing CreateTimelineQueryChannel: Failed to create timeline query channel");
    recorder.SetCreateSucceeds(true);
    ASSERT_EQ(nvr.CreateTimelineQueryChannel(channel, "cam", H264), 0);
    // A null range callback on a created channel gives code 1.
    EXPECT_EQ(channel.AsyncQuery(nullptr, &Query::OnComplete, nullptr, nullptr), 1);
}

} // namespace
