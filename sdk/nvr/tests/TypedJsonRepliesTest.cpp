/*
 * Runs SyncWebSocketClient::GetJsonResponse against a loopback session whose recorder sends canned
 * replies, and checks that each NVR, Tallow and PTZ record type is read from its reply. A failed
 * call returns an empty optional and logs lines that start with a type-specific prefix: the
 * library's parse or type error, then a warning that names the command and the payload. The
 * fixture installs its own log with an adjustable severity threshold and connects in SetUp. It
 * offers helpers to ask, to filter the prefixed lines and to expect a refusal. Refusals,
 * time-outs, lost sessions and the threshold's effect on logging are covered too.
 */
#include <halvoran/modules/websocketsdk/clienthelpers/TypedJsonReplies.h>

#include "LoopbackFixture.h"

#include <gtest/gtest.h>

#include <future>
#include <typeinfo>

namespace {

using namespace transport_testing;
using namespace Halvoran::Modules::WebSocketSDK;
using namespace Halvoran::Modules::WebSocketSDK::ClientHelpers;
using namespace Halvoran::Modules::Tallow;
using namespace Halvoran::Application::NVR;
using Halvoran::Application::Core::QzLogSeverity;
using Halvoran::Application::Ptz::PtzPreset;
using Json = nlohmann::json;

// The recording log with a maximum severity the test chooses.
class ThresholdLog : public store_testing::RecordingLog {
public:
    // Reports the test's threshold instead of a fixed one; the value is atomic, so a read on
    // another thread sees a change without a data race.
    QzLogSeverity GetMaxSeverity() const override { return threshold; }
    std::atomic<QzLogSeverity> threshold{Halvoran::Application::Core::QZLS_DEBUG};
};

class TypedJsonRepliesTest : public LoopbackTest {
protected:
    // Points the fixture's log at the threshold log; the member initialisers, including the scope
    // that publishes it, have already run by this point.
    TypedJsonRepliesTest() { log = thresholdLog; }

    void SetUp() override
    {
        // Connects, wraps the session in a synchronous client, and waits up to 5 s until the
        // recorder counts one open session, so requests go out only on an open session.
        session = Connect();
        client = SyncWebSocketClient::Create(std::shared_ptr<Halvoran::Application::Core::IWebSocketSession>(session));
        ASSERT_TRUE(recorder.WaitForOpenSessions(1, 5s));
    }

    template <typename T>
    std::optional<T> Ask(std::uint16_t id, Json const& body = Json::object(), int timeoutMs = 5000)
    {
        // Sends to the Tallow command class with the given id and body and waits timeoutMs, 5000
        // by default; an empty optional means there was no usable reply.
        return client->GetJsonResponse<T>(CommandClass::Tallow, id, body, timeoutMs);
    }

    template <typename T>
    static std::string Prefix()
    {
        // typeid(T).name() is implementation-defined, so the expected prefix is built at run time
        // instead of being spelled out.
        return std::string("SyncWebSocketClient GetResponse<") + typeid(T).name() + ">";
    }

    std::vector<std::string> TypedLines() const
    {
        std::vector<std::string> lines;
        // Keeps only records that start with the typed prefix, whatever their severity, so other
        // client messages are ignored.
        for (auto const& [severity, text] : log->Records()) {
            if (text.rfind("SyncWebSocketClient GetResponse<", 0) == 0) {
                lines.push_back(text);
            }
        }
        return lines;
    }

    // An empty result, with the library's type error for a value of the
    // wrong JSON type and then the warning.
    template <typename T>
    void ExpectRefused(std::uint16_t id, char const* content, std::string const& type)
    {
        recorder.SetJsonReply(content, true);
        // Counting before the call makes the check independent of lines left by earlier cases in
        // the same test.
        auto const before = TypedLines().size();
        EXPECT_FALSE(Ask<T>(id));
        auto const lines = TypedLines();
        // Exactly two new lines must appear: the type error first, then the warning, which is not
        // checked here.
        ASSERT_EQ(lines.size(), before + 2);
        EXPECT_EQ(lines[before], Prefix<T>() + " Error handling message, Error: [json.exception.type_error.302] type "
                                               "must be object, but is " + type);
    }

    // Declared before thresholdScope, so it already exists when the scope is initialised with it.
    std::shared_ptr<ThresholdLog> thresholdLog = std::make_shared<ThresholdLog>();
    // Published over the fixture's own log for the test's length.
    store_testing::ScopedPlatformLog thresholdScope{thresholdLog};
    std::shared_ptr<Halvoran::Application::Core::AsyncWebSocketClient> session;
    std::shared_ptr<SyncWebSocketClient> client;
};

TEST_F(TypedJsonRepliesTest, EveryModelIsReadFromItsReply)
{
    // Each command id gets its own reply, so one session serves all eight reads; true is passed
    // here, while ARefusalIsNotParsed passes false to get a refusal.
    recorder.SetJsonReply(5, 1, R"({"is_zooming":true,"is_pan_tilting":false,"position":{"pan":0.5}})", true);
    recorder.SetJsonReply(5, 2, R"([{"id":"c","ptz_supported":true,"tracks":[{"id":"t","width":640,"height":480,"frameratex10":150}]}])", true);
    // This source has only the flat profile list, so the check below relies on the reader deriving
    // the h264 track.
    recorder.SetJsonReply(5, 3, R"([{"address":"10.0.0.1","available_profiles":["cam/main"]}])", true);
    recorder.SetJsonReply(5, 4, R"({"time_as_ns_since_epoch":1700000000000000000})", true);
    recorder.SetJsonReply(5, 5, R"([{"id":"cam/main","is_active":true,"tracks":["cam/main/h264/0"]}])", true);
    recorder.SetJsonReply(5, 6, R"([{"profile":"cam/main","available_tracks":["cam/main/h264/0"]}])", true);
    // The newline inside the object shows that whitespace in a reply does not matter.
    recorder.SetJsonReply(5, 7, "{\"width\":1920,\n\"height\":1080,\"frame_rate_x10\":250}", true);
    recorder.SetJsonReply(5, 8, R"([{"source_profile_id":"p","ptz_token":"t1","friendly_name":"Door"}])", true);

    auto const status = Ask<TallowPtzStatus>(1);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->is_zooming);
    EXPECT_EQ(status->position.pan, 0.5f);
    auto const live = Ask<std::vector<TallowLiveChannel>>(2);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->at(0).tracks.at(0).frameratex10, 150);
    auto const sources = Ask<std::vector<RestfulNvrSource>>(3);
    ASSERT_TRUE(sources);
    EXPECT_EQ(sources->at(0).available_profiles_v2.at(0).available_tracks, std::vector<std::string>{"cam/main/h264/0"});
    auto const time = Ask<TallowGetPlaybackChannelTimeResponse>(4);
    ASSERT_TRUE(time);
    EXPECT_EQ(time->time_as_ns_since_epoch, 1700000000000000000u);
    auto const channels = Ask<std::vector<RestfulChannel>>(5);
    ASSERT_TRUE(channels);
    EXPECT_TRUE(channels->at(0).is_active);
    auto const tracks = Ask<std::vector<RestfulNvrTrackInformation>>(6);
    ASSERT_TRUE(tracks);
    EXPECT_EQ(tracks->at(0).profile, "cam/main");
    auto const attributes = Ask<RestfulNvrSourceMediaAttributes>(7);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(*attributes, (RestfulNvrSourceMediaAttributes{1920, 1080, 250}));
    auto const presets = Ask<std::vector<PtzPreset>>(8);
    ASSERT_TRUE(presets);
    EXPECT_EQ(presets->at(0).FriendlyName(), "Door");
    // Successful reads log no typed lines at all.
    EXPECT_TRUE(TypedLines().empty());
}

TEST_F(TypedJsonRepliesTest, AnEmptyListIsAnAnswer)
{
    // This form names no command id; an empty array is a valid empty list, not a failure.
    recorder.SetJsonReply("[]", true);
    auto const presets = Ask<std::vector<PtzPreset>>(8);
    ASSERT_TRUE(presets);
    EXPECT_TRUE(presets->empty());
    EXPECT_TRUE(TypedLines().empty());
}

TEST_F(TypedJsonRepliesTest, UnreadableRepliesLogAnErrorThenAWarning)
{
    using Channels = std::vector<RestfulChannel>;
    struct Case {
        char const* content;
        std::string error;
    } const cases[] = {
        {R"({"id":"c"})", "[json.exception.type_error.302] type must be array, but is object"},
        {"", "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - "
             "unexpected end of input; expected '[', '{', or a literal"},
        {"[] []", "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error while parsing value "
                  "- unexpected '['; expected end of input"},
    };
    // Each case must give the library's error and then the warning, whose payload is the body that
    // was sent, dumped as JSON and quoted.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.content);
        recorder.SetJsonReply(c.content, true);
        auto const before = TypedLines().size();
        EXPECT_FALSE(Ask<Channels>(5, Json{{"id", "x"}}));
        auto const lines = TypedLines();
        ASSERT_EQ(lines.size(), before + 2);
        EXPECT_EQ(lines[before], Prefix<Channels>() + " Error handling message, Error: " + c.error);
        EXPECT_EQ(lines[before + 1], Prefix<Channels>() +
                                         " could not parse response or no response was received. Command was "
                                         "TallowCommands::ReceiveProxyQuery, payload was: \"{\"id\":\"x\"}\"");
    }
}

// What is no record where a record or a list of records is due is refused,
// though the records' own readers take it as an empty record.
TEST_F(TypedJsonRepliesTest, WhatIsNoRecordIsRefused)
{
    struct Case {
        char const* content;
        char const* type;
    };
    // A bare value of each JSON type other than object must be refused where a single record is
    // due.
    for (auto const& c : {Case{"5", "number"}, Case{R"("x")", "string"}, Case{"null", "null"}, Case{"[]", "array"},
                          Case{"true", "boolean"}}) {
        SCOPED_TRACE(c.content);
        ExpectRefused<RestfulNvrSourceMediaAttributes>(7, c.content, c.type);
    }
    // In a list every element is checked, so a boolean after an empty object still fails, and the
    // message names the type of the bad element.
    for (auto const& c : {Case{"[5]", "number"}, Case{"[null]", "null"}, Case{R"(["x"])", "string"},
                          Case{"[[]]", "array"}, Case{"[{},true]", "boolean"}}) {
        SCOPED_TRACE(c.content);
        ExpectRefused<std::vector<RestfulChannel>>(5, c.content, c.type);
        ExpectRefused<std::vector<RestfulNvrSource>>(3, c.content, c.type);
        ExpectRefused<std::vector<RestfulNvrTrackInformation>>(6, c.content, c.type);
    }
    // An object without members is a record of defaults.
    recorder.SetJsonReply("[{}]", true);
    auto const channels = Ask<std::vector<RestfulChannel>>(5);
    ASSERT_TRUE(channels);
    EXPECT_EQ(*channels, std::vector<RestfulChannel>(1));
}

TEST_F(TypedJsonRepliesTest, ARefusalIsNotParsed)
{
    // With false the reply is a refusal and no parse is attempted, so only the warning is logged
    // as a typed line, and the failure message is logged separately.
    recorder.SetJsonReply(R"({"time_as_ns_since_epoch":5})", false);
    EXPECT_FALSE(Ask<TallowGetPlaybackChannelTimeResponse>(19));
    auto const lines = TypedLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], Prefix<TallowGetPlaybackChannelTimeResponse>() +
                            " could not parse response or no response was received. Command was "
                            "TallowCommands::GetPlaybackChannelStartTime, payload was: \"{}\"");
    EXPECT_EQ(CountRecordsStartingWith("GetResponse failed with message: "), 1u);
}

TEST_F(TypedJsonRepliesTest, ATimeOutGivesNothing)
{
    // Never makes the recorder send no reply, so the call waits its full 200 ms and logs a
    // time-out record before the warning.
    test_recorder::Faults faults;
    faults.replies = test_recorder::ReplyMode::Never;
    recorder.SetFaults(faults);
    auto const started = std::chrono::steady_clock::now();
    EXPECT_FALSE(Ask<TallowPtzStatus>(1, Json::object(), 200));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 200ms);
    EXPECT_EQ(CountRecordsStartingWith("SyncWebSocketClient GetResponse timed out waiting for a response"), 1u);
    ASSERT_EQ(TypedLines().size(), 1u);
    EXPECT_NE(TypedLines()[0].find("could not parse response or no response was received"), std::string::npos);
}

TEST_F(TypedJsonRepliesTest, ALostSessionReleasesTheCaller)
{
    test_recorder::Faults faults;
    // Hold keeps the reply back, so the call stays pending until the sessions are reset.
    faults.replies = test_recorder::ReplyMode::Hold;
    recorder.SetFaults(faults);
    // Runs on another thread with a 30 s timeout, so a return well within 10 s shows that the
    // reset, not the timeout, released the call.
    auto pending = std::async(std::launch::async, [&] { return Ask<std::vector<TallowLiveChannel>>(21, {}, 30000); });
    // Waits until the request frame has reached the recorder before resetting, so the call is
    // really pending at that point.
    ASSERT_TRUE(recorder.WaitForFrames(1, 5s));
    auto const started = std::chrono::steady_clock::now();
    recorder.ResetSessions();
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(pending.get());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    // A lost session logs only the warning line.
    EXPECT_EQ(TypedLines().size(), 1u);
    // Not connected any more: an answer at once.
    EXPECT_FALSE(Ask<std::vector<TallowLiveChannel>>(21));
}

TEST_F(TypedJsonRepliesTest, TheLogThresholdDecidesWhichLinesAreWritten)
{
    recorder.SetJsonReply("{", true);
    // At the error threshold the parse error is written but the warning is not, so one line
    // remains.
    thresholdLog->threshold = Halvoran::Application::Core::QZLS_ERROR;
    EXPECT_FALSE(Ask<TallowPtzStatus>(1));
    auto lines = TypedLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(Prefix<TallowPtzStatus>() + " Error handling message", 0), 0u);
    // At the syslog threshold neither line is written, so the count stays at one.
    thresholdLog->threshold = Halvoran::Application::Core::QZLS_SYSLOG;
    EXPECT_FALSE(Ask<TallowPtzStatus>(1));
    EXPECT_EQ(TypedLines().size(), 1u);
}

} // namespace
