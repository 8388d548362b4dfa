/*
 * Tests the server-sent-event client against a Node script run as a child process, each case on
 * its own io_context driven by RunFor. Follower routes the client's event and error callbacks into
 * two string lists, turning each event into "field=value" text through Describe, and can chain one
 * more per-event action through next. Each test calls Connect, runs the context and then compares
 * the lists, covering stream framing, the request's headers, the event size limit, cancelling,
 * time limits and how exceptions reach the future that Connect returns.
 */
#include "qor/protocol/network/http/sse/Client.h"

#include "HangingListener.h"
#include "ProcessPeer.h"
#include "UdpPeer.h"
#include "testing/MessageOf.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/system_error.hpp>

#include <thread>

namespace qor::protocol::network::http::sse {
namespace {

using qor::protocol::testing::ProcessPeer;
using qor::protocol::testing::RunFor;
using Field = ServerSentEvent::FieldType;
using Events = std::vector<std::string>;

// "event=… data=… id=… retry=…" with the fields the event has.
std::string Describe(ServerSentEvent const& event)
{
    std::string text;
    // Fields are written in this fixed order, whatever order they arrived in, and a space goes
    // only between two of them. An event with only data and id gives "data=a id=8".
    for (auto const& [type, name] : {std::pair{Field::Event, "event"}, std::pair{Field::Data, "data"},
                                     std::pair{Field::Id, "id"}, std::pair{Field::Retry, "retry"}}) {
        if (event.HasField(type))
            text += (text.empty() ? "" : " ") + std::string(name) + "=" + event.GetField(type);
    }
    return text;
}

// The Node server of tests/sse_server.js on a free port of 127.0.0.1 and ::1.
class EventServer {
public:
    EventServer()
        : port_(qor::protocol::testing::FreeTcpPort())
        , peer_("/usr/bin/node", {QOR_PROTOCOL_TEST_DIR "/sse_server.js", std::to_string(port_)})
    {
        // The server prints "ready" once it listens. This polls its output every 10 ms, at most
        // 500 times, so it waits about 5 s.
        for (int i = 0; i < 500 && peer_.Output().find("ready") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The loop can also end by count, so the output is checked again before anything connects.
        if (peer_.Output().find("ready") == std::string::npos)
            throw std::runtime_error("the event-stream server did not start: " + peer_.Output());
    }
    unsigned short Port() const { return port_; }

private:
    // port_ is declared before peer_, so it is set before peer_'s initializer reads it, because
    // members initialize in declaration order.
    unsigned short port_;
    ProcessPeer peer_;
};

// A client whose events and errors land in two lists.
struct Follower {
    explicit Follower(boost::asio::io_context& context, std::size_t limit = Client::DefaultEventLimit,
                      std::chrono::seconds timeout = Client::DefaultTimeout)
        : client(
              context, [this](ServerSentEvent event) { OnEvent(std::move(event)); },
              [this](std::string const& error) { errors.push_back(error); }, limit, timeout)
    {
    }
    // The event is listed before next runs. If next throws, the event is still recorded, which the
    // "event callback throws" case relies on.
    void OnEvent(ServerSentEvent event)
    {
        events.push_back(Describe(event));
        if (next)
            next(event);
    }

    Events events;
    Events errors;
    std::function<void(ServerSentEvent const&)> next;
    // client is declared last, so it is built after the lists its callbacks write to and destroyed
    // before them.
    Client client;
};

// The same seven events must come out of a chunked body, a sized body and a body ended by close.
TEST(SseClient, FollowsChunkedSizedAndCloseEndedStreamsAlike)
{
    EventServer server;
    Events const expected{"event=update data=42 id=7 retry=1000", "data=first line", "data=cr line",
                          "data=split across reads", "data=a id=8", "data=b", "data=last"};
    for (auto const* mode : {"chunked", "length", "close"}) {
        SCOPED_TRACE(mode);
        boost::asio::io_context context;
        Follower follower(context);
        auto connected = follower.client.Connect("127.0.0.1", server.Port(), std::string("/script?mode=") + mode);
        RunFor(context);
        // A normal end of the stream completes the future without an exception.
        EXPECT_NO_THROW(connected.get());
        EXPECT_EQ(follower.events, expected);
        EXPECT_EQ(follower.errors, Events{});
    }
}

TEST(SseClient, LongStreamHasNoTotalLimit)
{
    EventServer server;
    boost::asio::io_context context;
    Follower follower(context);
    // 20,000 events of 500 bytes: more than 8 MiB in all.
    follower.client.Connect("127.0.0.1", server.Port(), "/many?count=20000&size=500");
    RunFor(context, std::chrono::seconds(30));
    // ASSERT stops the test here, so back() below never runs on an empty list. Ids count from
    // zero, so the last one is 19999.
    ASSERT_EQ(follower.events.size(), 20000u);
    EXPECT_EQ(follower.events.back(), "data=" + std::string(500, 'x') + " id=19999");
    EXPECT_EQ(follower.errors, Events{});
}

TEST(SseClient, SendsOneGetWithItsThreeFields)
{
    EventServer server;
    struct Case {
        char const* address;
        char const* host;
    };
    // The IPv6 literal must appear in brackets in the Host header, while the IPv4 one appears as
    // it is.
    for (auto const& row : {Case{"127.0.0.1", "127.0.0.1"}, Case{"::1", "[::1]"}}) {
        SCOPED_TRACE(row.address);
        boost::asio::io_context context;
        Follower follower(context);
        follower.client.Connect(row.address, server.Port(), "/request?x=1");
        RunFor(context);
        ASSERT_EQ(follower.events.size(), 4u) << follower.errors.size();
        EXPECT_EQ(follower.events[0], "data=GET /request?x=1 HTTP/1.1");
        EXPECT_EQ(follower.events[1], std::string("data=Host: ") + row.host);
        EXPECT_EQ(follower.events[2], "data=Content-Type: text/event-stream");
        // rfind at position 0 tests for a prefix, so any version after the slash passes.
        EXPECT_EQ(follower.events[3].rfind("data=User-Agent: Boost.Beast/", 0), 0u) << follower.events[3];
    }
}

TEST(SseClient, ErrorStatusStillDeliversTheEvents)
{
    EventServer server;
    boost::asio::io_context context;
    Follower follower(context);
    follower.client.Connect("127.0.0.1", server.Port(), "/status404");
    RunFor(context);
    // A 404 status neither stops the events nor raises an error.
    EXPECT_EQ(follower.events, (Events{"data=x", "data=y"}));
    EXPECT_EQ(follower.errors, Events{});
}

TEST(SseClient, FailedEventsAreReportedOnceAndDisconnect)
{
    EventServer server;
    struct Case {
        char const* name;
        std::string target;
        std::size_t limit;
        bool throwing;
        Events events;
        Events errors;
    };
    // 1018 bytes of data pass a 1024 limit and 1019 fail, which pins where the limit's boundary
    // lies. In each failing case, nothing after the failure is delivered and there is one error.
    Case const cases[] = {
        {"no known field", "/invalid", Client::DefaultEventLimit, false, {}, {"Invalid data"}},
        {"event over the limit", "/big?size=1019", 1024, false, {}, {"Event larger than 1024 bytes"}},
        {"event at the limit", "/big?size=1018", 1024, false, {"data=" + std::string(1018, 'x')}, {}},
        {"event callback throws", "/hold", Client::DefaultEventLimit, true, {"data=one"}, {"callback failed"}},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        boost::asio::io_context context;
        Follower follower(context, row.limit);
        if (row.throwing)
            follower.next = [](ServerSentEvent const&) { throw std::runtime_error("callback failed"); };
        follower.client.Connect("127.0.0.1", server.Port(), row.target);
        RunFor(context);
        EXPECT_EQ(follower.events, row.events);
        EXPECT_EQ(follower.errors, row.errors);
    }
}

TEST(SseClient, DisconnectAbortsThePendingRead)
{
    EventServer server;
    boost::asio::io_context context;
    boost::asio::steady_timer soon(context);
    Follower follower(context);
    follower.next = [&](ServerSentEvent const&) {
        soon.expires_after(std::chrono::milliseconds(20));
        // The timer runs on the same context, so Disconnect comes while the next read is pending.
        // That read ends with the cancel error, which goes to the error callback.
        soon.async_wait([&](auto) { follower.client.Disconnect(); });
    };
    follower.client.Connect("127.0.0.1", server.Port(), "/hold");
    RunFor(context);
    EXPECT_EQ(follower.events, Events{"data=one"});
    EXPECT_EQ(follower.errors, Events{"Operation canceled"});
}

TEST(SseClient, DestroyedHandleKeepsTheStreamGoing)
{
    EventServer server;
    boost::asio::io_context context;
    Events events;
    {
        // The error callback is left empty, and the client object goes out of scope right after
        // Connect. Both events still arrive, so the stream outlives its handle.
        Client client(context, [&](ServerSentEvent event) { events.push_back(Describe(event)); }, {});
        client.Connect("127.0.0.1", server.Port(), "/hold");
    }
    RunFor(context);
    EXPECT_EQ(events, (Events{"data=one", "data=two"}));
}

TEST(SseClient, ConnectFailuresAndRefusals)
{
    boost::asio::io_context context;
    Follower follower(context);
    // A host name is rejected by Connect itself with an exception, not through the callbacks.
    EXPECT_THROW(follower.client.Connect("localhost", 80, "/"), boost::system::system_error);
    auto connected = follower.client.Connect("127.0.0.1", qor::protocol::testing::FreeTcpPort(), "/");
    try {
        // The client hands out its future once. A second Connect on the same client throws
        // future_already_retrieved.
        follower.client.Connect("127.0.0.1", 1, "/");
        ADD_FAILURE() << "a second Connect was accepted";
    } catch (std::future_error const& e) {
        EXPECT_EQ(e.code(), std::future_errc::future_already_retrieved);
    }
    RunFor(context);
    EXPECT_NO_THROW(connected.get());
    // A refused connection still completes the future without an exception and is reported only
    // through the error callback.
    EXPECT_EQ(follower.errors, Events{"Connection refused"});
}

TEST(SseClient, ConnectAndHeaderAreTimedButAQuietStreamIsNot)
{
    using boost::asio::ip::tcp;
    boost::asio::io_context context;
    // Connections wait in the backlog: connected, never answered.
    tcp::acceptor silent(context, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    HangingListener const full(context);
    for (auto const port : {silent.local_endpoint().port(), full.Port()}) {
        // The silent acceptor completes the connection in its backlog but never answers, so the
        // header times out. The hanging listener never completes the connect.
        SCOPED_TRACE(port == silent.local_endpoint().port() ? "no header" : "no connect");
        Follower follower(context, Client::DefaultEventLimit, std::chrono::seconds(1));
        auto connected = follower.client.Connect("127.0.0.1", port, "/");
        RunFor(context, std::chrono::seconds(3));
        // With a 1 s limit, both attempts must have ended within the 3 s run.
        EXPECT_EQ(connected.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        EXPECT_EQ(follower.errors, Events{"A timeout has occurred"});
    }

    EventServer server;
    Follower follower(context, Client::DefaultEventLimit, std::chrono::seconds(1));
    // A 2 s gap between events exceeds the 1 s limit, yet no error comes, so the limit covers only
    // connecting and the header.
    follower.client.Connect("127.0.0.1", server.Port(), "/quiet"); // 2 s between its events
    RunFor(context);
    EXPECT_EQ(follower.events, (Events{"data=one", "data=two"}));
    EXPECT_EQ(follower.errors, Events{});
}

TEST(SseClient, TimeLimitBeyondTheClocksRangeNeverFires)
{
    EventServer server;
    boost::asio::io_context context;
    // seconds::max cannot be added to the clock's time. The limit must not overflow into an early
    // expiry, and all seven events arrive.
    Follower follower(context, Client::DefaultEventLimit, std::chrono::seconds::max());
    follower.client.Connect("127.0.0.1", server.Port(), "/script?mode=length");
    RunFor(context);
    EXPECT_EQ(follower.events.size(), 7u);
    EXPECT_EQ(follower.errors, Events{});
}

TEST(SseClient, ExceptionFromTheErrorCallbackReachesTheFuture)
{
    boost::asio::io_context context;
    Client client(context, {}, [](std::string const& error) { throw std::runtime_error("seen: " + error); });
    auto connected = client.Connect("127.0.0.1", qor::protocol::testing::FreeTcpPort(), "/");
    RunFor(context);
    // The error callback's exception is stored in the future and comes out of get.
    EXPECT_EQ(testing_support::MessageOf<std::runtime_error>([&] { connected.get(); }), "seen: Connection refused");
}

} // namespace
} // namespace qor::protocol::network::http::sse
