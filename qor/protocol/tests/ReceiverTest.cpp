/*
 * Tests udp::Receiver, which binds a port (joining a multicast group when one is given) and, after
 * Start, calls its callback for each datagram with an error code, the bytes or a null buffer, and
 * the sender. The callback's Operation decides whether to keep receiving. Datagrams come from
 * plain asio sockets, from a shell pipe and, in a private network namespace, from udp::Sender. The
 * loop ends when the callback returns Stop, or when the Receiver is destroyed, which cancels the
 * pending receive.
 */
#include "qor/protocol/network/udp/Receiver.h"

#include "Namespaces.h"
#include "UdpPeer.h"
#include "qor/protocol/network/udp/Sender.h"
#include "testing/MessageOf.h"
#include "testing/Subprocess.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/multicast.hpp>

#include <optional>
#include <string>
#include <vector>

namespace qor::protocol::network::udp {
namespace {

using boost::asio::ip::udp;
using qor::protocol::testing::RunFor;
using qor::protocol::testing::Text;

// Records one callback call, so the checks can run after the context has stopped.
struct Received {
    boost::system::error_code error;
    std::optional<std::string> bytes; // empty when the buffer pointer was null
    udp::endpoint sender;
};

// A receiver on a system-chosen port is of no use to a test, so tests bind a
// port that a plain socket found free a moment before.
unsigned short FreePort()
{
    boost::asio::io_context context;
    udp::socket probe(context, udp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    return probe.local_endpoint().port();
}

// An IPv4 loopback endpoint on the given port.
udp::endpoint Loopback(unsigned short port)
{
    return udp::endpoint(boost::asio::ip::address_v4::loopback(), port);
}

TEST(UdpReceiver, DeliversEachDatagramWithItsSender)
{
    struct Case {
        char const* name;
        std::string sent;
        std::string delivered;
        boost::system::error_code error;
    };
    // The Receiver's buffer holds 8 bytes: "12345678" fits exactly, "1234567890" arrives cut to
    // its first 8 with message_size, the loop then goes on to "next", and an empty datagram gives
    // an empty but non-null buffer.
    Case const cases[] = {
        {"short", "hello", "hello", {}},
        {"empty datagram is an empty buffer", "", "", {}},
        {"exactly the buffer size", "12345678", "12345678", {}},
        {"longer one is cut and reported", "1234567890", "12345678", boost::asio::error::message_size},
        {"after a cut one the loop goes on", "next", "next", {}},
    };
    boost::asio::io_context context;
    auto const port = FreePort();
    std::vector<Received> received;
    // Stop is returned once all five rows have arrived, which leaves the context with no work, so
    // run returns.
    Receiver receiver(context, port, boost::none, 8, [&](auto const& error, auto buffer, udp::endpoint sender) {
        received.push_back({error, buffer ? std::optional(Text(*buffer)) : std::nullopt, sender});
        return received.size() == std::size(cases) ? Operation::Stop : Operation::Continue;
    });
    receiver.Start();

    // The peer socket is bound to a system-chosen loopback port, so its local_endpoint is the
    // sender the Receiver must report.
    udp::socket peer(context, Loopback(0));
    for (auto const& row : cases)
        peer.send_to(boost::asio::buffer(row.sent), Loopback(port));
    // The loop ends by the callback's Stop, so the run returns by itself.
    context.run();

    ASSERT_EQ(received.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(received[i].error, cases[i].error);
        EXPECT_EQ(received[i].bytes, cases[i].delivered);
        EXPECT_EQ(received[i].sender, peer.local_endpoint());
    }
}

// The callback stops after the first datagram, so "two" is never delivered, and the second Start
// must not add a second pending receive.
TEST(UdpReceiver, StopEndsTheLoop)
{
    boost::asio::io_context context;
    auto const port = FreePort();
    int calls = 0;
    Receiver receiver(context, port, boost::none, 64, [&](auto const&, auto, udp::endpoint) {
        ++calls;
        return Operation::Stop;
    });
    receiver.Start();
    receiver.Start(); // a second start does not open a second loop
    udp::socket peer(context, Loopback(0));
    peer.send_to(boost::asio::buffer(std::string("one")), Loopback(port));
    peer.send_to(boost::asio::buffer(std::string("two")), Loopback(port));
    context.run();
    EXPECT_EQ(calls, 1);
}

TEST(UdpReceiver, DestroyingARunningReceiverReportsTheAbortOnce)
{
    boost::asio::io_context context;
    std::vector<Received> received;
    {
        Receiver receiver(context, FreePort(), boost::none, 64, [&](auto const& error, auto buffer, udp::endpoint sender) {
            received.push_back({error, buffer ? std::optional(Text(*buffer)) : std::nullopt, sender});
            return Operation::Continue;
        });
        receiver.Start();
    }
    EXPECT_TRUE(received.empty()) << "the callback runs on the context, after the destructor";
    context.run();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].error, boost::asio::error::operation_aborted);
    EXPECT_EQ(received[0].bytes, std::nullopt);
    EXPECT_EQ(received[0].sender, udp::endpoint(boost::asio::ip::address_v4::any(), 0));
}

// Each failure is a system_error whose message starts with the failed step. A port held by a
// socket without address reuse fails at bind, while a unicast address or an IPv6 group fails at
// set_option.
TEST(UdpReceiver, ConstructionNamesTheFailedStep)
{
    boost::asio::io_context context;
    udp::socket exclusive(context, udp::endpoint(udp::v4(), 0)); // bound without reuse-address
    auto const taken = exclusive.local_endpoint().port();
    auto const nothing = [](auto const&, auto, udp::endpoint) { return Operation::Stop; };
    struct Case {
        char const* name;
        unsigned short port;
        boost::optional<boost::asio::ip::address> group;
        std::string prefix;
    };
    Case const cases[] = {
        {"port bound without reuse", taken, boost::none, "bind"},
        {"unicast group", 0, boost::asio::ip::make_address("127.0.0.1"), "set_option"},
        {"IPv6 group", 0, boost::asio::ip::make_address("ff02::1"), "set_option"},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        auto const text = testing_support::MessageOf<boost::system::system_error>(
            [&] { Receiver(context, row.port, row.group, 64, nothing); });
        // rfind with position 0 finds the text only at the start, so this tests for a prefix.
        EXPECT_EQ(text.rfind(row.prefix + ":", 0), 0u) << text;
    }
}

// A second Receiver on the same port constructs without throwing, unlike the bind onto the
// exclusive socket above.
TEST(UdpReceiver, TwoReceiversShareAPort)
{
    boost::asio::io_context context;
    auto const port = FreePort();
    auto const nothing = [](auto const&, auto, udp::endpoint) { return Operation::Stop; };
    Receiver first(context, port, boost::none, 64, nothing);
    EXPECT_NO_THROW(Receiver(context, port, boost::none, 64, nothing));
}

// The datagram comes from an outside program through a shell pipe. The sender has finished before
// the context runs, so the datagram is already queued, and the callback stops on the first one.
TEST(UdpReceiver, ReceivesFromSocat)
{
    boost::asio::io_context context;
    auto const port = FreePort();
    std::string bytes;
    Receiver receiver(context, port, boost::none, 64, [&](auto const& error, auto buffer, udp::endpoint) {
        if (!error && buffer)
            bytes = Text(*buffer);
        return Operation::Stop;
    });
    receiver.Start();
    auto const result = testing_support::RunProcess(
        "/bin/sh", {"-c", "printf 'from socat' | /usr/bin/socat -u - UDP4-SENDTO:127.0.0.1:" + std::to_string(port)},
        {});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    RunFor(context);
    EXPECT_EQ(bytes, "from socat");
}

// Multicast needs an interface that carries it; the test makes its own network
// namespace, where it may route the multicast range over loopback without
// touching the host. It runs itself again inside the namespace.
TEST(UdpReceiver, ReceivesItsMulticastGroup)
{
    // The outer run hands the test to a copy of the program inside new namespaces and takes its
    // result; only that inner copy, which has the environment variable set, goes on.
    if (!qor::protocol::testing::InOwnNamespaces()) {
        qor::protocol::testing::RunAgainInOwnNamespaces("UdpReceiver.ReceivesItsMulticastGroup", "-rn");
        return;
    }
    // Loopback starts down in a new namespace, so it is brought up with multicast on and given the
    // route for the multicast range; any failure stops the test there.
    for (auto const* command : {"ip link set lo up multicast on", "ip route add 224.0.0.0/4 dev lo"}) {
        auto const result = testing_support::RunProcess("/bin/sh", {"-c", command}, {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
        ASSERT_EQ(result.exit_code, 0) << command << ": " << result.err;
    }
    boost::asio::io_context context;
    auto const group = boost::asio::ip::make_address("239.255.10.20");
    unsigned short const port = 40123; // the namespace is new: every port is free
    std::vector<std::string> received;
    Receiver receiver(context, port, group, 64, [&](auto const& error, auto buffer, udp::endpoint) {
        EXPECT_FALSE(error) << error.message();
        received.push_back(buffer ? Text(*buffer) : "(null)");
        return received.size() == 2 ? Operation::Stop : Operation::Continue;
    });
    receiver.Start();
    // Both sends must arrive in order, and the callback stops after the second.
    Sender sender(context, group, port);
    for (auto const* text : {"first", "second"})
        sender.Send(qor::protocol::testing::MakeBuffer(text), [](auto const& error) { EXPECT_FALSE(error) << error.message(); });
    RunFor(context);
    EXPECT_EQ(received, (std::vector<std::string>{"first", "second"}));
}

} // namespace
} // namespace qor::protocol::network::udp
