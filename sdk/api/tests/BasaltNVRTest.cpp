/*
 * Tests BasaltNVR and ChannelInfo against a local test recorder. The checks cover channel listing
 * filtered by device id; result codes for refused logins, unreachable recorders, null texts, lost
 * sessions and undecodable replies; and copying of ChannelInfo. Each test sets the recorder's
 * channels or faults before or after connecting, and reads error texts back through
 * GetLastErrorMessage on the same thread.
 */
#include <halvoran/sdk/BasaltNVR.h>

#include "SdkTesting.h"

#include <halvoran/sdk/Sdk.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Halvoran::SDK;
using sdk_testing::MakeChannel;
using namespace std::chrono_literals;

constexpr char kHost[] = "127.0.0.1";

std::string ErrorText() { return GetLastErrorMessage(); }

bool StartsWith(std::string const& text, std::string const& prefix) { return text.rfind(prefix, 0) == 0; }

class BasaltNVRTest : public sdk_testing::RecorderTest {
protected:
    // The defaults give a login the recorder accepts; tests override the password or device id to
    // probe failures.
    int Connect(BasaltNVR& nvr, char const* password = "secret", char const* deviceId = "dev1")
    {
        return BasaltNVR::Create(nvr, kHost, Port(), "admin", password, deviceId, "10.0.0.9");
    }
};

TEST_F(BasaltNVRTest, ListsTheChannelsOfItsDevice)
{
    // Only cam and a/b are listed, in this order: dev2's channel belongs to another device, and
    // dev1/x has nothing after its second segment.
    recorder.SetChannels({
        MakeChannel("dev1/x/cam", 1999, 5000, true, {"device-manager/d/h264/0", "device-manager/d/aac/1"}),
        MakeChannel("dev1/x/a/b", 0, 0, false),
        MakeChannel("dev2/x/cam", 0, 0, true),
        MakeChannel("dev1/x", 0, 0, true),
    });
    BasaltNVR nvr;
    ASSERT_EQ(Connect(nvr), 0) << ErrorText();
    ChannelInfoCollection channels;
    ASSERT_EQ(nvr.GetChannels(channels), 0) << ErrorText();
    ASSERT_EQ(channels.Size(), 2);
    auto const* cam = channels.At(0);
    EXPECT_STREQ(cam->GetID(), "cam");
    // The recorder's times 1999 and 5000 come back as 1 and 5, so the listing divides by 1000 and
    // drops the remainder.
    EXPECT_EQ(cam->GetRecordingStartTime(), 1u);
    EXPECT_EQ(cam->GetRecordingEndTime(), 5u);
    EXPECT_TRUE(cam->IsActive());
    EXPECT_EQ(cam->GetMediaType(), H264);
    ASSERT_EQ(cam->TrackCount(), 2);
    EXPECT_STREQ(cam->GetTrack(1), "device-manager/d/aac/1");
    EXPECT_STREQ(channels.At(1)->GetID(), "a/b");
    EXPECT_EQ(channels.At(1)->GetMediaType(), Unknown);
    EXPECT_FALSE(channels.At(1)->IsActive());
    // Indices past the end, or negative, give null instead of throwing.
    EXPECT_EQ(channels.At(2), nullptr);
    EXPECT_EQ(channels.At(-1), nullptr);

    // The request is class 4, command 16.
    EXPECT_EQ(sdk_testing::FramesOf(recorder, 4, 16).size(), 1u);
}

TEST_F(BasaltNVRTest, ADeviceIdWithTheSeparatorMatchesNothing)
{
    recorder.SetChannels({MakeChannel("dev1/x/cam", 0, 0, true)});
    BasaltNVR nvr;
    // dev1/x matches no channel, even though dev1/x/cam begins with that text.
    ASSERT_EQ(Connect(nvr, "secret", "dev1/x"), 0) << ErrorText();
    ChannelInfoCollection channels;
    ASSERT_EQ(nvr.GetChannels(channels), 0);
    EXPECT_EQ(channels.Size(), 0);
}

TEST_F(BasaltNVRTest, RefusedLoginGivesFour)
{
    BasaltNVR nvr;
    EXPECT_EQ(Connect(nvr, "wrong"), 4);
    EXPECT_TRUE(StartsWith(ErrorText(), "Error Initializing BasaltNVR: ")) << ErrorText();
    ChannelInfoCollection channels;
    // A failed Create leaves the object unusable, so later calls fail with 2.
    EXPECT_EQ(nvr.GetChannels(channels), 2);
}

TEST(BasaltNVR, UnreachableRecorderGivesThree)
{
    // Destroying the recorder frees its port with nothing listening there, so the connection is
    // refused.
    unsigned short port = 0;
    {
        test_recorder::TestRecorder gone;
        port = gone.Port();
    }
    BasaltNVR nvr;
    EXPECT_EQ(BasaltNVR::Create(nvr, kHost, port, "admin", "secret", "dev1", "10.0.0.9"), 3);
    EXPECT_TRUE(StartsWith(ErrorText(), "Error Initializing BasaltNVR: ")) << ErrorText();
}

TEST(BasaltNVR, NullTextsAreRefusedWithOne)
{
    struct Case {
        char const* name;
        char const* host;
        char const* user;
        char const* password;
        char const* deviceId;
        char const* address;
    };
    // Each row makes exactly one text null; every row must give 1 with the initialization prefix.
    Case const cases[] = {
        {"host", nullptr, "u", "p", "d", "a"},       {"user", kHost, nullptr, "p", "d", "a"},
        {"password", kHost, "u", nullptr, "d", "a"}, {"device id", kHost, "u", "p", nullptr, "a"},
        {"address", kHost, "u", "p", "d", nullptr},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        BasaltNVR nvr;
        EXPECT_EQ(BasaltNVR::Create(nvr, row.host, 1, row.user, row.password, row.deviceId, row.address), 1);
        EXPECT_TRUE(StartsWith(ErrorText(), "Error Initializing BasaltNVR: ")) << ErrorText();
    }
}

TEST_F(BasaltNVRTest, CopiesItsTexts)
{
    std::string host = kHost;
    std::string user = "admin";
    std::string password = "secret";
    BasaltNVR nvr;
    ASSERT_EQ(BasaltNVR::Create(nvr, host.c_str(), Port(), user.c_str(), password.c_str(), "dev1", "a"), 0);
    // Overwriting the caller's buffers after Create shows the NVR keeps its own copies, because
    // GetChannels must still succeed.
    host.assign(host.size(), 'x');
    user.assign(user.size(), 'x');
    password.assign(password.size(), 'x');
    ChannelInfoCollection channels;
    EXPECT_EQ(nvr.GetChannels(channels), 0) << ErrorText();
}

TEST_F(BasaltNVRTest, GetChannelsReportsALostSession)
{
    BasaltNVR nvr;
    ASSERT_EQ(Connect(nvr), 0);
    ChannelInfoCollection channels;
    // A stale entry shows that a failed call still clears the caller's list.
    channels.PushBack(ChannelInfo("old", 0, 0, false));
    // The recorder counts a session a moment after the login reply.
    ASSERT_TRUE(recorder.WaitForOpenSessions(1, 5s));
    recorder.CloseSessions();
    ASSERT_TRUE(recorder.WaitForOpenSessions(0, 5s));
    // Not success with an empty list: the caller learns the session went.
    EXPECT_EQ(nvr.GetChannels(channels), 3);
    EXPECT_EQ(ErrorText(), "Error in BasaltNVR::GetChannels: Not connected to BASALT NVR");
    EXPECT_EQ(channels.Size(), 0);
}

TEST_F(BasaltNVRTest, GetChannelsSaysWhenTheReplyDoesNotDecode)
{
    BasaltNVR nvr;
    ASSERT_EQ(Connect(nvr), 0);
    test_recorder::Faults faults;
    faults.replies = test_recorder::ReplyMode::Undecodable;
    recorder.SetFaults(faults);
    ChannelInfoCollection channels;
    EXPECT_EQ(nvr.GetChannels(channels), 1);
    EXPECT_EQ(ErrorText(), "Error in BasaltNVR::GetChannels: The recorder's reply to "
                           "MediaCommands::Unknown (class 4, command 16) could not be decoded");
}

TEST_F(BasaltNVRTest, SecondCreateKeepsOneConnection)
{
    BasaltNVR nvr;
    ASSERT_EQ(Connect(nvr), 0);
    // A second Create on the same object replaces the first connection, so only one session stays
    // open.
    ASSERT_EQ(Connect(nvr), 0);
    EXPECT_TRUE(recorder.WaitForOpenSessions(1, 5s));
    EXPECT_EQ(recorder.OpenSessions(), 1u);
}

TEST(ChannelInfo, TracksAndCopies)
{
    // A null id reads as empty, and with no tracks the type is Unknown and any track index gives
    // an empty text.
    ChannelInfo info(nullptr, 1, 2, true);
    EXPECT_STREQ(info.GetID(), "");
    EXPECT_EQ(info.GetMediaType(), Unknown);
    EXPECT_STREQ(info.GetTrack(0), "");
    info.AddTrack("a/b");
    EXPECT_EQ(info.GetMediaType(), Unknown);
    // A null track is not added, so the count stays at one.
    info.AddTrack(nullptr);
    EXPECT_EQ(info.TrackCount(), 1);

    struct Case {
        char const* track;
        MediaType type;
    };
    // The type comes from the third segment of the first track added, so the later aac track never
    // changes it; an unknown codec name or a two-segment path gives Unknown.
    Case const cases[] = {{"m/d/h264/0", H264},       {"m/d/mjpeg/0", MJPEG}, {"m/d/aac/3", AAC},
                          {"m/d/metadata/0", Generic}, {"m/d/h265/0", Unknown}, {"h264/0", Unknown}};
    for (auto const& row : cases) {
        SCOPED_TRACE(row.track);
        ChannelInfo channel("c", 0, 0, false);
        channel.AddTrack(row.track);
        channel.AddTrack("m/d/aac/1");
        EXPECT_EQ(channel.GetMediaType(), row.type);
        // Copy construction and assignment both carry over the id, tracks, activity and derived
        // type.
        ChannelInfo copy(channel);
        ChannelInfo assigned("other", 9, 9, true);
        assigned = channel;
        EXPECT_EQ(copy.GetMediaType(), row.type);
        EXPECT_STREQ(assigned.GetID(), "c");
        EXPECT_EQ(assigned.TrackCount(), 2);
        EXPECT_FALSE(assigned.IsActive());
    }
}

} // namespace
