#include "qor/protocol/network/http/sse/Client.h"

#include "ProcessPeer.h"
#include "UdpPeer.h"
#include "testing/MessageOf.h"

#include <gtest/gtest.h>


namespace qor::protocol::network::http::sse {
namespace {

using FieldType = ServerSentEvent::FieldType;
using qor::protocol::testing::RunFor;

// The Node server of tests/sse_server.js, on the given loopback address.
class NodeEvents {
public:
    explicit NodeEvents(std::string const& address = "127.0.0.1")
        : node_("/usr/bin/node", {QOR_PROTOCOL_TEST_DIR "/sse_server.js", address})
        , port_(qor::protocol::testing::ListeningPort(node_))
    {
        EXPECT_NE(port_, 0) << "node did not start: " << node_.Output();
    }
    unsigned short Port() const { return port_; }

private:
    qor::protocol::testing::ProcessPeer node_;
    unsigned short port_ = 0;
};

// Follows one stream to its end and keeps what arrived.
struct Stream {
    std::vector<ServerSentEvent> events;
    std::vector<std::string> errors;

    void Follow(std::string const& address, unsigned short port, std::string const& target)
    {
        boost::asio::io_context context;
        Client client(
            context, [this](ServerSentEvent event) { events.push_back(std::move(event)); },
            [this](std::string const& error) { errors.push_back(error); });
        auto connected = client.Connect(address, port, target);
        RunFor(context, std::chrono::seconds(20));
        connected.get();
    }
};

std::string Field(ServerSentEvent const& event, FieldType type)
{
    return event.HasField(type) ? event.GetField(type) : "(none)";
}

TEST(SseClient, ReadsTheStreamAsTheStandardHasIt)
{
    NodeEvents node;
    Stream stream;
    stream.Follow("127.0.0.1", node.Port(), "/standard");
    EXPECT_EQ(stream.errors, std::vector<std::string>{});
    ASSERT_EQ(stream.events.size(), 4u);
    EXPECT_EQ(Field(stream.events[0], FieldType::Event), "update");
    EXPECT_EQ(Field(stream.events[0], FieldType::Data), "line one\nline two");
    EXPECT_EQ(Field(stream.events[0], FieldType::Id), "7");
    EXPECT_EQ(Field(stream.events[0], FieldType::Retry), "1000");
    EXPECT_EQ(Field(stream.events[1], FieldType::Data), "cr ends");
    EXPECT_EQ(Field(stream.events[2], FieldType::Data), "no space");
    EXPECT_EQ(Field(stream.events[2], FieldType::Event), "(none)");
    EXPECT_EQ(Field(stream.events[3], FieldType::Data), "split");
}

TEST(SseClient, LongStreamsHaveNoTotalLimit)
{
    NodeEvents node;
    Stream stream;
    // About 12 MiB of events, past any whole-body limit.
    stream.Follow("127.0.0.1", node.Port(), "/many?n=20000");
    EXPECT_EQ(stream.errors, std::vector<std::string>{});
    ASSERT_EQ(stream.events.size(), 20000u);
    EXPECT_EQ(Field(stream.events.back(), FieldType::Id), "20000");
    EXPECT_EQ(Field(stream.events.back(), FieldType::Data), std::string(580, 'x'));
}

TEST(SseClient, UnchunkedBodiesAndErrorStatusesStillStream)
{
    NodeEvents node;
    Stream plain;
    plain.Follow("127.0.0.1", node.Port(), "/plain");
    ASSERT_EQ(plain.events.size(), 2u);
    EXPECT_EQ(Field(plain.events[0], FieldType::Data), "a");
    EXPECT_EQ(Field(plain.events[1], FieldType::Data), "b");

    Stream missing;
    missing.Follow("127.0.0.1", node.Port(), "/missing");
    ASSERT_EQ(missing.events.size(), 1u);
    EXPECT_EQ(Field(missing.events[0], FieldType::Data), "not found");
}

TEST(SseClient, OversizedEventIsReportedAndEndsTheStream)
{
    NodeEvents node;
    Stream stream;
    stream.Follow("127.0.0.1", node.Port(), "/large");
    EXPECT_TRUE(stream.events.empty());
    EXPECT_EQ(stream.errors, std::vector<std::string>{"Event larger than 1048576 bytes"});
}

TEST(SseClient, ThrowingEventCallbackDisconnects)
{
    NodeEvents node;
    boost::asio::io_context context;
    std::vector<std::string> errors;
    int events = 0;
    Client client(
        context,
        [&](ServerSentEvent) {
            ++events;
            throw std::runtime_error("not wanted");
        },
        [&](std::string const& error) { errors.push_back(error); });
    client.Connect("127.0.0.1", node.Port(), "/many?n=100");
    RunFor(context);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(errors, std::vector<std::string>{"not wanted"});
}

TEST(SseClient, IPv6AndConnectFailures)
{
    NodeEvents node("::1");
    Stream stream;
    stream.Follow("::1", node.Port(), "/missing");
    EXPECT_EQ(stream.events.size(), 1u);

    Stream refused;
    refused.Follow("127.0.0.1", qor::protocol::testing::FreeTcpPort(), "/");
    EXPECT_EQ(refused.errors, std::vector<std::string>{"Connection refused"});

    boost::asio::io_context context;
    Client client(context, nullptr, nullptr);
    EXPECT_THROW(client.Connect("localhost", 80, "/"), boost::system::system_error);
    EXPECT_THROW(client.Connect("127.0.0.1", 80, "/"), std::future_error);
}

TEST(SseClient, DisconnectEndsTheStream)
{
    NodeEvents node;
    boost::asio::io_context context;
    std::vector<std::string> errors;
    int events = 0;
    auto client = std::make_unique<Client>(
        context, [&](ServerSentEvent) { ++events; }, [&](std::string const& error) { errors.push_back(error); });
    client->Connect("127.0.0.1", node.Port(), "/standard");
    // Disconnect once the first event is in.
    while (events == 0 && context.run_one_for(std::chrono::seconds(5))) {
    }
    client->Disconnect();
    auto const delivered = events;
    client.reset();
    RunFor(context);
    // The read after the close fails once (aborted, or on the closed socket).
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(events, delivered);
}

} // namespace
} // namespace qor::protocol::network::http::sse
