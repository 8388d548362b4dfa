/*
 * Checks JSON messages carried after the 16-byte header. Request, EventMessage, Create, OkResponse
 * and ErrorResponse build frames whose payload is the compact JSON of a value. from_json reads a
 * WebSocketJsonResponseMessage from a json value. GetJsonPayloadAs decodes a received payload, or
 * logs why it could not, captured here through RecordingLog.
 */
#include <halvoran/modules/websocketsdk/WebSocketJsonMessages.h>
#include <halvoran/modules/websocketsdk/WebSocketNetworkRequestMessage.h>

#include "RecordingLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Halvoran::Modules::WebSocketSDK;

std::vector<std::uint8_t> Flatten(std::vector<boost::asio::const_buffer> const& buffers)
{
    std::vector<std::uint8_t> bytes(boost::asio::buffer_size(buffers));
    boost::asio::buffer_copy(boost::asio::buffer(bytes), buffers);
    return bytes;
}

boost::beast::flat_buffer BufferOf(std::vector<std::uint8_t> const& bytes)
{
    boost::beast::flat_buffer buffer;
    buffer.commit(boost::asio::buffer_copy(buffer.prepare(bytes.size()), boost::asio::buffer(bytes)));
    return buffer;
}

WebSocketHeader HeaderOf(int commandClass, int id, std::uint32_t sequence)
{
    WebSocketHeader header;
    header.CommandClass = static_cast<CommandClass>(commandClass);
    header.CommandId = static_cast<std::uint16_t>(id);
    header.MessageSequence = sequence;
    return header;
}

TEST(WebSocketJsonMessages, RequestFrameIsHeaderAndCompactJson)
{
    auto frame = Request(HeaderOf(1, 2, 7), nlohmann::json(WebSocketJsonResponseMessage{"abc", true}));
    auto bytes = Flatten(frame->Buffers());
    // The body {"cont":"abc","success":true} is 29 bytes, which the header carries as 0x1d in byte
    // 5. Byte 14, the serialiser, is 1 here, where protobuf frames carry 2.
    ASSERT_EQ(bytes.size(), 16u + 29u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 16),
              (std::vector<std::uint8_t>{0x24, 0, 0, 0, 0, 0x1d, 2, 0, 0, 0, 7, 1, 0, 2, 1, 0}));
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.end()), R"({"cont":"abc","success":true})");
    // EventMessage produces the same bytes as Request for the same header and body.
    EXPECT_EQ(Flatten(EventMessage(HeaderOf(1, 2, 7), nlohmann::json(WebSocketJsonResponseMessage{"abc", true}))
                          ->Buffers()),
              bytes);
    // The last argument of Create lands in byte 15, the flags.
    EXPECT_EQ(Flatten(Create(HeaderOf(1, 2, 7), nlohmann::json::object(), 5)->Buffers())[15], 5);
}

TEST(WebSocketJsonMessages, FromJsonFailuresLeaveTheMessageAlone)
{
    struct Case {
        char const* json;
        int id;
    } const cases[] = {
        {R"({"cont":"x"})", 403},
        {R"({"cont":5,"success":true})", 302},
        {"[1,2]", 304},
    };
    // A missing "success" raises 403, a number for "cont" raises 302, and an array instead of an
    // object raises 304. In each case the target keeps its earlier value.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.json);
        WebSocketJsonResponseMessage message{"keep", true};
        try {
            from_json(nlohmann::json::parse(c.json), message);
            ADD_FAILURE() << "accepted";
        } catch (nlohmann::json::exception const& error) {
            EXPECT_EQ(error.id, c.id);
        }
        EXPECT_EQ(message, (WebSocketJsonResponseMessage{"keep", true}));
    }
    WebSocketJsonResponseMessage message;
    // Keys beyond cont and success are ignored.
    from_json(nlohmann::json::parse(R"({"cont":"x","success":false,"extra":1})"), message);
    EXPECT_EQ(message, (WebSocketJsonResponseMessage{"x", false}));
}

TEST(WebSocketJsonMessages, OkAndErrorResponsesSetSuccess)
{
    // OkResponse writes success true and ErrorResponse writes false, whatever the passed value
    // holds.
    auto ok = Flatten(OkResponse(HeaderOf(0, 0, 0), {"a", false})->Buffers());
    auto error = Flatten(ErrorResponse(HeaderOf(0, 0, 0), {"a", true})->Buffers());
    EXPECT_EQ(std::string(ok.begin() + 16, ok.end()), R"({"cont":"a","success":true})");
    EXPECT_EQ(std::string(error.begin() + 16, error.end()), R"({"cont":"a","success":false})");
    EXPECT_NE((WebSocketJsonResponseMessage{"a", true}), (WebSocketJsonResponseMessage{"a", false}));
    EXPECT_FALSE((WebSocketJsonResponseMessage{"a", true}) != (WebSocketJsonResponseMessage{"a", true}));
}

TEST(WebSocketJsonMessages, InvalidUtf8IsRefused)
{
    // Dumping a string that is not valid UTF-8 throws in nlohmann::json, so building the frame
    // fails.
    EXPECT_THROW(Request(HeaderOf(1, 1, 1), nlohmann::json("\xff")), nlohmann::json::exception);
}

TEST(WebSocketJsonMessages, PayloadReadsAsReplyOrLogsWhy)
{
    auto log = std::make_shared<store_testing::RecordingLog>();
    store_testing::ScopedPlatformLog scope(log);

    // A frame built by OkResponse and parsed back yields the reply with success set, and no log
    // record.
    auto good = FromBuffer(BufferOf(Flatten(OkResponse(HeaderOf(4, 1, 3), {"yes", false})->Buffers())));
    EXPECT_EQ(good.GetJsonPayloadAs<WebSocketJsonResponseMessage>(), (WebSocketJsonResponseMessage{"yes", true}));
    EXPECT_TRUE(log->Records().empty());

    // Length 0 with serialiser 1: the empty JSON payload gives no value and exactly one error
    // record.
    auto empty = FromBuffer(BufferOf({0x24, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 4, 0, 16, 1, 0}));
    EXPECT_FALSE(empty.GetJsonPayloadAs<WebSocketJsonResponseMessage>().has_value());
    auto records = log->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, Halvoran::Application::Core::QZLS_ERROR);
    // The record starts with the mangled name of the target type and ends with the JSON data in
    // quotes, here empty.
    EXPECT_EQ(records[0].second.rfind("GetJsonPayloadAs<N8Halvoran7Modules12WebSocketSDK28WebSocketJsonResponseMessageE>"
                                      " error parsing json: ",
                                      0),
              0u);
    EXPECT_EQ(records[0].second.substr(records[0].second.size() - 15), ". JSON data: \"\"");
}

} // namespace
