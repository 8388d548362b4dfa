/*
 * Exercises the 16-byte binary header that precedes each SDK message. FromBuffer parses a received
 * buffer into header, payload and any bytes beyond the announced length. It rejects bad headers
 * with the message of the first failing check. The sending side is checked by flattening a
 * protobuf message's buffers and parsing them back. ToString is checked for the names it gives
 * command class and id pairs.
 */
#include <halvoran/modules/websocketsdk/WebSocketHeader.h>
#include <halvoran/modules/websocketsdk/WebSocketNetworkProtobufMessage.h>
#include <halvoran/modules/websocketsdk/WebSocketNetworkRequestMessage.h>

#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include <boost/asio/buffer.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using namespace Halvoran::Modules::WebSocketSDK;

// prepare reserves space and commit makes the copied bytes readable in the returned buffer.
boost::beast::flat_buffer BufferOf(std::vector<std::uint8_t> const& bytes)
{
    boost::beast::flat_buffer buffer;
    auto out = buffer.prepare(bytes.size());
    boost::asio::buffer_copy(out, boost::asio::buffer(bytes));
    buffer.commit(bytes.size());
    return buffer;
}

// Concatenates the scatter buffers in order into one vector sized by their total.
std::vector<std::uint8_t> Flatten(std::vector<boost::asio::const_buffer> const& buffers)
{
    std::vector<std::uint8_t> bytes(boost::asio::buffer_size(buffers));
    boost::asio::buffer_copy(boost::asio::buffer(bytes), buffers);
    return bytes;
}

TEST(WebSocketHeader, DecodesBigEndianFields)
{
    // Layout as read here: sync 0x24, a zero byte, 4-byte length (5), version 1, 4-byte sequence
    // 0x00000102 = 258, class 9, 2-byte id 0x0010 = 16, serialiser 7, flags 3. Then come the 5
    // payload bytes and one byte past them.
    std::vector<std::uint8_t> bytes{0x24, 0, 0, 0, 0, 5, 1, 0, 0, 1, 2, 9, 0, 0x10, 7, 3, 'a', 'b', 'c', 'd', 'e', 'X'};
    auto message = FromBuffer(BufferOf(bytes));
    EXPECT_EQ(message.Header().MessageLength, 5u);
    EXPECT_EQ(message.Header().MessageSequence, 258u);
    EXPECT_EQ(message.Header().CommandId, 16);
    EXPECT_EQ(static_cast<int>(message.Header().CommandClass), 9);
    EXPECT_EQ(message.Header().SerialiserType, 7);
    EXPECT_EQ(message.DataLength(), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char const*>(message.Data()), 5), "abcde");
    // The 'X' lies beyond the 5 bytes the length announces, so it comes back as additional data
    // rather than being dropped.
    ASSERT_EQ(message.AdditionalDataLength(), 1u);
    EXPECT_EQ(*message.AdditionalData(), 'X');
}

TEST(WebSocketHeader, EmptyFrameHasNullViews)
{
    // With length 0 and nothing after the header, both views are null rather than pointing past
    // the end.
    auto message = FromBuffer(BufferOf({0x24, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 4, 0, 16, 2, 0}));
    EXPECT_EQ(message.DataLength(), 0u);
    EXPECT_EQ(message.Data(), nullptr);
    EXPECT_EQ(message.AdditionalDataLength(), 0u);
    EXPECT_EQ(message.AdditionalData(), nullptr);
}

TEST(WebSocketHeader, RejectsInvalidFramesWithTheFirstFailingCheck)
{
    std::vector<std::uint8_t> const valid{0x24, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 4, 0, 16, 2, 0};
    auto with = [&](std::size_t index, std::uint8_t value) {
        auto bytes = valid;
        bytes[index] = value;
        return bytes;
    };
    // Breaks both the zero byte and the version; the expected error shows that the zero byte is
    // checked first.
    auto badAll = with(1, 1);
    badAll[6] = 9;
    struct Case {
        char const* name;
        std::vector<std::uint8_t> bytes;
        char const* error;
    } const cases[] = {
        {"15 bytes, wrong first byte", std::vector<std::uint8_t>(15, 0x00), "Invalid buffer"},
        {"sync byte", with(0, 0x25), "Invalid SyncByte"},
        {"zero byte before version", badAll, "Invalid ZeroByte"},
        {"version 3", with(6, 3), "Invalid Version"},
        {"length past the bytes", with(5, 1), "Invalid MessageLength"},
        {"length far past the bytes", with(2, 0xff), "Invalid MessageLength"},
    };
    // Fifteen bytes fall short of a header and report "Invalid buffer" before the sync byte is
    // looked at. A length of 1, or 0xff000000 from byte 2, asks for more bytes than follow the
    // header.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = BufferOf(c.bytes);
        try {
            FromBuffer(std::move(buffer));
            ADD_FAILURE() << "accepted";
        } catch (InvalidWebsocketNetworkHeaderException const& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
        // A rejected buffer still holds every byte after the throw.
        EXPECT_EQ(buffer.size(), c.bytes.size()); // left untouched
    }
    // Versions 0, 1 and 2 pass, where 3 was rejected above.
    for (std::uint8_t version : {0, 1, 2}) {
        EXPECT_NO_THROW(FromBuffer(BufferOf(with(6, version))));
    }
}

TEST(WebSocketHeader, UniqueIdsAreVersionFourUuids)
{
    auto const bytes = std::vector<std::uint8_t>{0x24, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 4, 0, 16, 2, 0};
    auto const a = FromBuffer(BufferOf(bytes)).UniqueId();
    auto const b = FromBuffer(BufferOf(bytes)).UniqueId();
    EXPECT_NE(a, b);
    ASSERT_EQ(a.size(), 36u);
    // In the 8-4-4-4-12 text form, index 14 is the first digit of the third group, which holds the
    // UUID version.
    EXPECT_EQ(a[14], '4');
}

TEST(WebSocketHeader, ChannelListRequestIsSixteenExactBytes)
{
    WebSocketHeader header;
    header.CommandClass = CommandClass::Media;
    header.CommandId = 16;
    header.MessageSequence = 1;
    header.Version = 1;
    header.SerialiserType = 1;
    header.Flags = 5;
    WebSocketNetworkProtobufMessage message(header, Halvoran::WebSocketApi::GetMediaChannelsRequest());
    ASSERT_EQ(message.Buffers().size(), 2u);
    EXPECT_EQ(message.Buffers()[1].data(), nullptr);
    EXPECT_EQ(message.Buffers()[1].size(), 0u);
    // The header's Version 1, SerialiserType 1 and Flags 5 come out as 2, 2 and 0, so the protobuf
    // message writes these fields itself. An empty request gives length 0 and an empty, null
    // second buffer.
    EXPECT_EQ(Flatten(message.Buffers()),
              (std::vector<std::uint8_t>{0x24, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 4, 0, 0x10, 2, 0}));
    auto decoded = FromBuffer(BufferOf(Flatten(message.Buffers())));
    std::ostringstream printed;
    printed << decoded.Header();
    EXPECT_EQ(printed.str(), "SyncByte: 36, ZeroByte: 0, MessageLength: 0, Version: 2, MessageSequence: 1, "
                             "CommandClass: 4, CommandId: 16, SerialiserType: 2, Flags: 0");
}

TEST(WebSocketHeader, ProtobufPayloadRoundTrips)
{
    Halvoran::WebSocketApi::CreateDeviceResponse response;
    response.set_success(true);
    response.set_error_message("none");
    WebSocketHeader header;
    header.CommandClass = CommandClass::Device;
    header.CommandId = 5;
    // 0xfffffffe checks that all four sequence bytes, high byte included, survive the round trip.
    header.MessageSequence = 0xfffffffe;
    WebSocketNetworkProtobufMessage message(header, response);
    auto decoded = FromBuffer(BufferOf(Flatten(message.Buffers())));
    EXPECT_EQ(decoded.Header().MessageSequence, 0xfffffffeu);
    Halvoran::WebSocketApi::CreateDeviceResponse back;
    ASSERT_TRUE(back.ParseFromArray(decoded.Data(), static_cast<int>(decoded.DataLength())));
    EXPECT_EQ(back.error_message(), "none");
}

TEST(WebSocketHeader, CommandNames)
{
    struct Case {
        int commandClass;
        int id;
        char const* text;
    } const cases[] = {
        {1, 5, "DeviceCommands::CreateDevice"},   {1, 7, "DeviceCommands::Unknown"},
        {2, 9, "PtzCommands::GetStatus"},          {3, 4, "EventCommands::OnEvent"},
        {4, 6, "MediaCommands::Unknown"},          {4, 16, "MediaCommands::Unknown"},
        {4, 7, "MediaCommands::Play"},             {4, 21, "MediaCommands::LiveMediaPacket"},
        {4, 22, "MediaCommands::Unknown"},         {5, 18, "TallowCommands::TimelineQueryComplete"},
        {5, 7, "TallowCommands::Unknown"},         {5, 0, "TallowCommands::Unknown"},
        {5, 27, "TallowCommands::OnEvent"},        {5, 28, "TallowCommands::Unknown"},
        {6, 1, "CommandClass::Unknown"},           {0, 1, "CommandClass::Unknown"},
        {8, 1, "CommandClass::Unknown"},           {7, 1, "MiscCommands::GetApiVersion"},
        {7, 2, "MiscCommands::Unknown"},           {4, 0, "MediaCommands::Unknown"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        // Each pair is looked up in its class's name table. Ids absent from the table read
        // "<Class>Commands::Unknown", and classes 0, 6 and 8 read "CommandClass::Unknown".
        EXPECT_EQ(ToString(static_cast<CommandClass>(c.commandClass), static_cast<std::uint16_t>(c.id)), c.text);
    }
}

} // namespace
