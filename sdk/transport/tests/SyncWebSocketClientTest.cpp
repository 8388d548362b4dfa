/*
 * Drives SyncWebSocketClient end to end against the loopback recorder. Requests go out as framed
 * protobuf or JSON messages and wait for the reply carrying their sequence number. Results come
 * back as optionals, exceptions or log records. The recorder's fault modes hold, withhold,
 * mislabel or corrupt replies, so each test checks one path: out-of-order replies, timeouts,
 * disconnects, malformed frames, default handlers for pushed frames and refusal after close. Log
 * records are read from the fixture's recording log, and one test publishes a file log to check
 * what reaches disk.
 */
#include <halvoran/modules/websocketsdk/clienthelpers/SyncWebSocketClient.h>

#include "LoopbackFixture.h"

#include <halvoran/application/core/AES256XTSEncryptedFileManager.h>
#include <halvoran/application/core/Filesystem.h>
#include <halvoran/application/core/Log.h>
#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

#include <unistd.h>
#include <set>
#include <thread>

namespace {

using namespace transport_testing;
using namespace Halvoran::Modules::WebSocketSDK;
using namespace Halvoran::Modules::WebSocketSDK::ClientHelpers;
namespace api = Halvoran::WebSocketApi;
using Halvoran::Application::Core::IWebSocketSession;

class SyncWebSocketClientTest : public LoopbackTest {
protected:
    // The client shares the fixture's session. The watch connects before the wait, so no closing
    // notification is missed, and tests begin only once the recorder has the session open.
    void SetUp() override
    {
        session = Connect();
        client = SyncWebSocketClient::Create(std::shared_ptr<IWebSocketSession>(session));
        watch.Connect(*session);
        ASSERT_TRUE(recorder.WaitForOpenSessions(1, 5s));
    }

    void SetReplies(test_recorder::ReplyMode mode)
    {
        // A fresh Faults value keeps every other fault at its default, so only the reply mode
        // changes.
        test_recorder::Faults faults;
        faults.replies = mode;
        recorder.SetFaults(faults);
    }

    ClosingWatch watch;
    std::shared_ptr<Halvoran::Application::Core::AsyncWebSocketClient> session;
    std::shared_ptr<SyncWebSocketClient> client;
};

TEST_F(SyncWebSocketClientTest, RequestsTakeSequencesFromOneAndCommandsCarryZero)
{
    auto first = client->GetProtobufResponse<api::CreateDeviceResponse>(CommandClass::Device, 5,
                                                                        api::CreateDeviceRequest(), 5000);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->success());
    client->AsyncWriteProtobuf(CommandClass::Media, 7, api::MediaPlayCommand(), 0);
    client->AsyncWriteJson(CommandClass::Media, 9, nlohmann::json::object());
    auto second = client->GetProtobufResponse<api::GetMediaChannelsResponse>(CommandClass::Media, 16,
                                                                             api::GetMediaChannelsRequest(), 30000);
    ASSERT_TRUE(second.has_value());
    auto const frames = recorder.Frames();
    // There are four frames. The first request takes sequence 1. The Play command and the JSON
    // write carry 0, the JSON one with serialiser 1. The second request takes 2, so one-way writes
    // never use up a number.
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].sequence, 1u);
    EXPECT_EQ(frames[1].sequence, 0u);
    EXPECT_EQ(frames[2].sequence, 0u);
    EXPECT_EQ(frames[2].serialiser, 1);
    EXPECT_EQ(frames[3].sequence, 2u);
    EXPECT_EQ(frames[3].raw, std::string("\x24\0\0\0\0\0\x02\0\0\0\x02\x04\0\x10\x02\0", 16));
}

TEST_F(SyncWebSocketClientTest, SequenceNeverWrapsToZero)
{
    EXPECT_EQ(detail::NextSequence(1), 2u);
    EXPECT_EQ(detail::NextSequence(0xfffffffeu), 0xffffffffu);
    // Zero is what one-way writes carry, so the counter wraps from 0xffffffff back to 1, never to
    // 0.
    EXPECT_EQ(detail::NextSequence(0xffffffffu), 1u);
}

TEST_F(SyncWebSocketClientTest, OutOfOrderRepliesFromSeveralThreadsReachTheirCallers)
{
    SetReplies(test_recorder::ReplyMode::Hold);
    auto device = std::async(std::launch::async, [&] {
        return client->GetProtobufResponse<api::CreateDeviceResponse>(CommandClass::Device, 5,
                                                                      api::CreateDeviceRequest(), 10000);
    });
    auto removal = std::async(std::launch::async, [&] {
        return client->GetProtobufResponse<api::RemoveDeviceResponse>(CommandClass::Device, 6,
                                                                      api::RemoveDeviceRequest(), 10000);
    });
    auto playback = std::async(std::launch::async, [&] {
        return client->GetProtobufResponse<api::CreatePlaybackChannelResponse>(
            CommandClass::Media, 4, api::CreatePlaybackChannelRequest(), 10000);
    });
    auto timeline = std::async(std::launch::async, [&] {
        return client->GetProtobufResponse<api::CreateTimelineChannelResponse>(
            CommandClass::Media, 12, api::CreateTimelineChannelRequest(), 10000);
    });
    // All four requests must be on the wire before the held replies are released; otherwise an
    // early one could be answered alone.
    ASSERT_TRUE(recorder.WaitForFrames(4, 5s));
    recorder.ReleaseHeldReplies(); // in reverse order
    EXPECT_TRUE(device.get().has_value());
    EXPECT_TRUE(removal.get().has_value());
    EXPECT_TRUE(playback.get().has_value());
    EXPECT_TRUE(timeline.get().has_value());
    std::set<std::uint32_t> sequences;
    for (auto const& frame : recorder.Frames()) {
        sequences.insert(frame.sequence);
    }
    // Four distinct sequences, 1 to 4, show each thread got its own number and each reply found
    // its caller.
    EXPECT_EQ(sequences, (std::set<std::uint32_t>{1, 2, 3, 4}));
}

TEST_F(SyncWebSocketClientTest, NeverAnsweringRecorderTimesOutWithTheRecord)
{
    SetReplies(test_recorder::ReplyMode::Never);
    auto const start = std::chrono::steady_clock::now();
    auto reply = client->GetProtobufResponse<api::GetMediaChannelsResponse>(CommandClass::Media, 16,
                                                                            api::GetMediaChannelsRequest(), 300);
    EXPECT_FALSE(reply.has_value());
    // The call blocks for its full 300 ms timeout. The record names command 16 of the Media class
    // as MediaCommands::Unknown, with an empty payload and sequence 1.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
    EXPECT_TRUE(HasRecord("SyncWebSocketClient GetResponse timed out waiting for a response, command: "
                          "MediaCommands::Unknown payload:  sequence: 1"));
    // A timeout alone leaves the session connected.
    EXPECT_TRUE(client->IsConnected());
}

// The time-out record names the request, but the log service's file never
// holds the device password it carried.
TEST_F(SyncWebSocketClientTest, TimedOutRequestReachesTheLogFileWithoutItsPassword)
{
    namespace core = Halvoran::Application::Core;
    namespace fs = std::filesystem;
    // The settings store keeps its salts beside the working directory.
    fs::path const previous = fs::current_path();
    // The process id in the name keeps parallel test processes apart.
    fs::path const directory = fs::temp_directory_path() / ("sync-log-" + std::to_string(::getpid()));
    fs::create_directories(directory);
    fs::current_path(directory);
    // Restore is declared after the directory change, so its destructor puts the working directory
    // back and removes the files on any exit from the test, including a thrown exception.
    struct Restore {
        fs::path previous, directory;
        ~Restore()
        {
            fs::current_path(previous);
            fs::remove_all(directory);
        }
    } const restore{previous, directory};

    auto const filesystem = std::make_shared<core::Filesystem>();
    auto const settings = std::make_shared<core::QzPlatformLogConfiguration>(
        "logs", core::QZLS_DEBUG, false, 10, 1 << 20, std::make_shared<core::AES256XTSEncryptedFileManager>(filesystem),
        filesystem);
    {
        // The file log is published only within this scope; the files are read after it has ended.
        store_testing::ScopedPlatformLog const published(std::make_shared<core::Log>(settings));
        SetReplies(test_recorder::ReplyMode::Never);
        api::CreateDeviceRequest request;
        request.mutable_device()->set_username("operator");
        request.mutable_device()->set_password("pa55-w0rd");
        // The 200 ms timeout makes the client write its timed-out record, which carries the
        // request with its credentials.
        EXPECT_FALSE(client->GetProtobufResponse<api::CreateDeviceResponse>(CommandClass::Device, 5, request, 200));
    }
    std::string all;
    for (auto const& entry : fs::directory_iterator("logs")) {
        if (entry.path().extension() == ".log") {
            std::ifstream file(entry.path());
            all.append(std::istreambuf_iterator<char>(file), {});
        }
    }
    EXPECT_NE(all.find("GetResponse timed out waiting for a response, command: DeviceCommands::CreateDevice"),
              std::string::npos)
        << all;
    // The username is written out, the password field is replaced by <hidden>, and the password
    // text appears nowhere in the files.
    EXPECT_NE(all.find("username: \"operator\""), std::string::npos) << all;
    EXPECT_NE(all.find("<hidden>"), std::string::npos) << all;
    EXPECT_EQ(all.find("pa55-w0rd"), std::string::npos) << all;
}

TEST_F(SyncWebSocketClientTest, ReplyWithAnotherCommandIdWaitsOutTheTimeOut)
{
    SetReplies(test_recorder::ReplyMode::WrongCommandId);
    std::atomic<int> defaults{0};
    client->AddDefaultHandler([&](WebSocketNetworkRequestMessage&&, std::shared_ptr<IWebSocketSession>) { ++defaults; });
    auto reply = client->GetProtobufResponse<api::CreateDeviceResponse>(CommandClass::Device, 5,
                                                                        api::CreateDeviceRequest(), 300);
    EXPECT_FALSE(reply.has_value());
    // A reply with the wrong command id is not taken as the answer, so the request times out
    // exactly once, and the reply is not passed to the default handler either.
    EXPECT_EQ(CountRecordsStartingWith("SyncWebSocketClient GetResponse timed out waiting for a response, command: "
                                       "DeviceCommands::CreateDevice"),
              1u);
    EXPECT_EQ(defaults.load(), 0);
}

TEST_F(SyncWebSocketClientTest, ReplyThatDoesNotDecodeThrowsWithItsCommand)
{
    SetReplies(test_recorder::ReplyMode::Undecodable);
    try {
        client->GetProtobufResponse<api::CreateDeviceResponse>(CommandClass::Device, 5, api::CreateDeviceRequest(),
                                                               5000);
        ADD_FAILURE() << "no exception";
    } catch (UndecodableReplyException const& error) {
        // The message names DeviceCommands::CreateDevice along with class 1 and command 5, the
        // numbers the request was sent with.
        EXPECT_STREQ(error.what(),
                     "The recorder's reply to DeviceCommands::CreateDevice (class 1, command 5) could not be decoded");
    }
    // The session goes on.
    SetReplies(test_recorder::ReplyMode::Normal);
    EXPECT_TRUE(client->GetProtobufResponse<api::CreateDeviceResponse>(CommandClass::Device, 5,
                                                                       api::CreateDeviceRequest(), 5000));
}

// Messages of 64 KiB leave in more than one TCP segment; with Nagle's
// algorithm on the sending end the tail waits for the delayed
// acknowledgement, 40 ms. Well under that on loopback, even in a sanitizer
// build: a large request with a small reply, and a small request with a
// large reply.
TEST_F(SyncWebSocketClientTest, LargeRequestAndReplyTakeNoAcknowledgementStall)
{
    std::string const big(64 * 1024, 'j');
    api::MediaChannel channel;
    channel.set_id(big);
    recorder.SetChannels({channel});
    api::CreateDeviceRequest request;
    request.mutable_device()->set_id(big);
    auto fastestRequest = std::chrono::steady_clock::duration::max();
    auto fastestReply = fastestRequest;
    // There are five rounds of each, and only the fastest is compared. One slow round on a busy
    // machine does not fail the test, while a stall in every round still does.
    for (int i = 0; i < 5; ++i) {
        auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(client->GetProtobufResponse<api::CreateDeviceResponse>(CommandClass::Device, 5, request, 5000));
        fastestRequest = std::min(fastestRequest, std::chrono::steady_clock::now() - start);
        start = std::chrono::steady_clock::now();
        auto reply = client->GetProtobufResponse<api::GetMediaChannelsResponse>(
            CommandClass::Media, 16, api::GetMediaChannelsRequest(), 5000);
        fastestReply = std::min(fastestReply, std::chrono::steady_clock::now() - start);
        ASSERT_TRUE(reply);
        // The reply carries the 64 KiB channel id in full.
        EXPECT_EQ(reply->channels_list().channels(0).id().size(), big.size());
    }
    // 30 ms is below the 40 ms delayed acknowledgement, so a stall of that kind fails the test.
    EXPECT_LT(fastestRequest, 30ms);
    EXPECT_LT(fastestReply, 30ms);
}

TEST_F(SyncWebSocketClientTest, DisconnectReleasesEveryWaiterAtOnce)
{
    SetReplies(test_recorder::ReplyMode::Never);
    std::vector<std::future<std::optional<api::GetMediaChannelsResponse>>> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.push_back(std::async(std::launch::async, [&] {
            return client->GetProtobufResponse<api::GetMediaChannelsResponse>(CommandClass::Media, 16,
                                                                              api::GetMediaChannelsRequest(), 30000);
        }));
    }
    // Waiting for three frames ensures every waiter has sent its request before the recorder drops
    // the session.
    ASSERT_TRUE(recorder.WaitForFrames(3, 5s));
    auto const start = std::chrono::steady_clock::now();
    recorder.ResetSessions();
    for (auto& waiter : waiters) {
        EXPECT_FALSE(waiter.get().has_value());
    }
    // The waiters have 30 s timeouts, so returning within 5 s with no timed-out record shows the
    // disconnect released them.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    ASSERT_TRUE(watch.Wait(5s));
    EXPECT_EQ(watch.Reasons(), (std::vector<std::string>{"Read Closed"}));
    EXPECT_EQ(CountRecordsStartingWith("SyncWebSocketClient GetResponse timed out"), 0u);
    EXPECT_FALSE(client->IsConnected());
    // Once disconnected, a new request returns empty at once and logs Not connected with the
    // client id and command.
    EXPECT_FALSE(client
                     ->GetProtobufResponse<api::GetMediaChannelsResponse>(CommandClass::Media, 16,
                                                                          api::GetMediaChannelsRequest(), 30000)
                     .has_value());
    EXPECT_TRUE(HasRecord("SyncWebSocketClient::GetProtobufResponse - Not connected " + client->Id() +
                          " command MediaCommands::Unknown"));
}

TEST_F(SyncWebSocketClientTest, MalformedFramesGetAJsonErrorReplyAndTheSessionSurvives)
{
    // This is a valid frame of class 4, command 6, sequence 0 and no payload. Each case copies it
    // and changes one byte, or cuts it to 15 bytes.
    std::string const valid = test_recorder::EncodeFrame(4, 6, 0, "");
    auto with = [&](std::size_t index, char value) {
        auto bytes = valid;
        bytes[index] = value;
        return bytes;
    };
    struct Case {
        char const* name;
        std::string bytes;
        char const* error;
    } const cases[] = {
        {"short", valid.substr(0, 15), "Invalid buffer"},
        {"sync byte", with(0, 'X'), "Invalid SyncByte"},
        {"zero byte", with(1, 1), "Invalid ZeroByte"},
        {"version", with(6, 3), "Invalid Version"},
        {"length past the bytes", with(5, 9), "Invalid MessageLength"},
    };
    std::size_t expected = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.SendRaw(c.bytes);
        // Frames accumulate in the recorder, so the expected count grows by one per case: the
        // client's error reply.
        ASSERT_TRUE(recorder.WaitForFrames(++expected, 5s));
        auto const reply = recorder.Frames().back();
        EXPECT_EQ(reply.commandClass, 0);
        EXPECT_EQ(reply.commandId, 0);
        EXPECT_EQ(reply.sequence, 0u);
        EXPECT_EQ(reply.serialiser, 1);
        auto const text = std::string("SyncWebSocketClient: Exception creating WebSocketNetworkMessage:") + c.error;
        // The reply is a JSON frame, serialiser 1, with class, command and sequence all 0. Its
        // cont field holds the same text that is logged.
        EXPECT_EQ(reply.payload, nlohmann::json({{"cont", text}, {"success", false}}).dump());
        EXPECT_TRUE(HasRecord(text));
    }
    // A normal request afterwards shows that none of the bad frames closed the session.
    EXPECT_TRUE(client
                    ->GetProtobufResponse<api::CreateDeviceResponse>(CommandClass::Device, 5,
                                                                     api::CreateDeviceRequest(), 5000)
                    .has_value());
}

TEST_F(SyncWebSocketClientTest, PushedFramesReachTheDefaultHandlerEvenAfterItThrows)
{
    std::promise<std::string> second;
    int calls = 0;
    client->AddDefaultHandler([&](WebSocketNetworkRequestMessage&& message, std::shared_ptr<IWebSocketSession>) {
        // The first call throws. The client logs the error and keeps dispatching, so the second
        // pushed packet still arrives.
        if (++calls == 1) {
            throw std::runtime_error("handler failed");
        }
        // The extra bytes pushed after the packet come through as the message's additional data.
        second.set_value(std::string(reinterpret_cast<char const*>(message.AdditionalData()),
                                     message.AdditionalDataLength()));
    });
    api::MediaPacket packet;
    packet.set_sync_source(7);
    recorder.PushMediaPacket(packet, "first");
    recorder.PushMediaPacket(packet, "media");
    auto future = second.get_future();
    ASSERT_EQ(future.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(future.get(), "media");
    EXPECT_TRUE(HasRecord("WebSocketClientHelpers HandleResponse Error: handler failed"));
}

TEST_F(SyncWebSocketClientTest, FrameWithoutAnyHandlerIsLogged)
{
    recorder.SendFrame(4, 14, 0, "");
    // A request after it proves the frame was dispatched first.
    ASSERT_TRUE(client
                    ->GetProtobufResponse<api::CreateDeviceResponse>(CommandClass::Device, 5,
                                                                     api::CreateDeviceRequest(), 5000)
                    .has_value());
    // The record lists every header field of the unhandled frame, including the zero length and
    // serialiser 2.
    EXPECT_TRUE(HasRecord("WebSocketClientHelpers HandleResponse: No handler for response SyncByte: 36, ZeroByte: 0, "
                          "MessageLength: 0, Version: 2, MessageSequence: 0, CommandClass: 4, CommandId: 14, "
                          "SerialiserType: 2, Flags: 0"));
}

TEST_F(SyncWebSocketClientTest, WritesOnAClosedClientAreRefused)
{
    session->Close();
    ASSERT_TRUE(watch.Wait(5s));
    class Short : public Halvoran::Application::Core::IWebSocketResponse {
    public:
        std::vector<boost::asio::const_buffer> const& Buffers() const override { return buffers_; }

    private:
        char bytes_[4] = {};
        std::vector<boost::asio::const_buffer> buffers_{boost::asio::buffer(bytes_)};
    };
    // A 4-byte buffer is too short for a header and is refused with Invalid buffer even though the
    // client is already closed.
    try {
        client->AsyncWrite(std::make_shared<Short>(), 5000);
        ADD_FAILURE() << "accepted";
    } catch (InvalidWebsocketNetworkHeaderException const& error) {
        EXPECT_STREQ(error.what(), "Invalid buffer");
    }
    api::CreateDeviceResponse body;
    body.set_success(true);
    WebSocketHeader header;
    header.CommandClass = CommandClass::Device;
    header.CommandId = 5;
    // A well-formed message is not thrown on but logged as Not connected, with its header showing
    // the 2-byte body length.
    client->AsyncWrite(std::make_shared<WebSocketNetworkProtobufMessage>(header, body), 5000);
    EXPECT_TRUE(HasRecord("SyncWebSocketClient::AsyncWrite - Not connected " + client->Id() +
                          " header SyncByte: 36, ZeroByte: 0, MessageLength: 2, Version: 2, MessageSequence: 0, "
                          "CommandClass: 1, CommandId: 5, SerialiserType: 2, Flags: 0"));
    client->AsyncWriteProtobuf(CommandClass::Media, 7, api::MediaPlayCommand(), 0);
    EXPECT_TRUE(HasRecord("SyncWebSocketClient::AsyncWriteProtobuf - Not connected " + client->Id() +
                          " command MediaCommands::Play"));
}

TEST_F(SyncWebSocketClientTest, JsonRequests)
{
    // success is the flag the recorder answers with, and typed is the value GetJsonResponse<bool>
    // should yield. errorRecord, when set, is the prefix of a record the case must produce.
    struct Case {
        char const* name;
        std::string content;
        bool success;
        std::optional<bool> typed;
        bool anySuccess;
        char const* errorRecord;
    } const cases[] = {
        {"true", "true", true, true, true, nullptr},
        {"refused", "true", false, std::nullopt, false, nullptr},
        {"not json", "yes", true, std::nullopt, true, "SyncWebSocketClient GetResponse<b> Error handling message"},
        {"a number", "5", true, std::nullopt, true, "SyncWebSocketClient GetResponse<b> Error handling message"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.SetJsonReply(c.content, c.success);
        auto const reply = client->GetJsonResponse(CommandClass::Tallow, 1, nlohmann::json{{"a", 1}}, 5000);
        ASSERT_TRUE(reply.has_value());
        // The untyped reply is returned whatever the content, carrying the recorder's success
        // flag.
        EXPECT_EQ(reply->success, c.success);
        EXPECT_EQ(client->GetJsonSuccess(CommandClass::Tallow, 1, nlohmann::json{{"a", 1}}, 5000), c.success);
        // Only a successful reply whose content parses as a bool gives a typed value: yes is not
        // JSON and 5 is a number.
        EXPECT_EQ(client->GetJsonResponse<bool>(CommandClass::Tallow, 1, nlohmann::json{{"a", 1}}, 5000), c.typed);
        if (c.errorRecord != nullptr) {
            EXPECT_GE(CountRecordsStartingWith(c.errorRecord), 1u);
        }
        if (!c.typed) {
            EXPECT_TRUE(HasRecord("SyncWebSocketClient GetResponse<b> could not parse response or no response was "
                                  "received. Command was TallowCommands::GetAvailableProfiles, payload was: "
                                  "\"{\"a\":1}\""));
        }
    }
    // The refused case writes this record, logging the failed reply after the request's JSON.
    EXPECT_GE(CountRecordsStartingWith("GetResponse failed with message: true Detail:{\"a\":1}{\"cont\":\"true\","
                                       "\"success\":false}"),
              1u);
}

} // namespace
