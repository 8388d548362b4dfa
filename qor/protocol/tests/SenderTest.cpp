/*
 * Tests the UDP Sender against real sockets: a bound loopback socket for IPv4 and IPv6, failures
 * whose outcome must reach the completion callback with nothing on standard output, and a socat
 * process as an outside receiver. Each test queues sends, then drives the io_context with RunFor,
 * so the callbacks run on the test's thread before the checks.
 */
#include "qor/protocol/network/udp/Sender.h"

#include "UdpPeer.h"
#include "testing/Subprocess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace qor::protocol::network::udp {
namespace {

using boost::asio::ip::udp;
using qor::protocol::testing::MakeBuffer;
using qor::protocol::testing::RunFor;

std::string ReceiveOne(udp::socket& socket)
{
    // 65536 bytes holds any UDP payload; the string is then cut to the received length, so an
    // empty datagram gives an empty string.
    std::string bytes(65536, '\0');
    // Blocks until one datagram arrives, so it may only be called when one is expected.
    auto const length = socket.receive(boost::asio::buffer(bytes));
    bytes.resize(length);
    return bytes;
}

TEST(UdpSender, SendsOneDatagramPerBufferOverIPv4AndIPv6)
{
    // The same checks run once per address family, each with a fresh context and a peer bound to
    // port 0 so the system picks a free port.
    for (auto const* address : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(address);
        boost::asio::io_context context;
        udp::socket peer(context, udp::endpoint(boost::asio::ip::make_address(address), 0));
        std::vector<boost::system::error_code> outcomes;
        {
            Sender sender(context, peer.local_endpoint().address(), peer.local_endpoint().port());
            sender.Send(MakeBuffer("first"), [&](auto const& error) { outcomes.push_back(error); });
            // The empty buffer must still produce a datagram of its own, which the second
            // ReceiveOne below expects as an empty string.
            sender.Send(MakeBuffer(""), [&](auto const& error) { outcomes.push_back(error); });
        } // the pending sends keep the sender's socket
        // The sender is already destroyed here, yet both callbacks must still run.
        RunFor(context);
        // ASSERT stops the round before ReceiveOne, which would block forever if a datagram never
        // arrived.
        ASSERT_EQ(outcomes.size(), 2u);
        for (auto const& error : outcomes)
            EXPECT_FALSE(error) << error.message();
        EXPECT_EQ(ReceiveOne(peer), "first");
        EXPECT_EQ(ReceiveOne(peer), "");
    }
}

TEST(UdpSender, FailuresReachTheCallbackAndNothingIsPrinted)
{
    struct Case {
        char const* name;
        udp::endpoint destination;
        std::size_t size;
    };
    // Neither row can be delivered: 70000 bytes exceed the largest UDP payload, and sending to the
    // broadcast address needs the socket's broadcast option, which is not set.
    Case const cases[] = {
        {"larger than a datagram", udp::endpoint(boost::asio::ip::address_v4::loopback(), 9), 70000},
        {"broadcast without the option", udp::endpoint(boost::asio::ip::address_v4::broadcast(), 9), 4},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        boost::asio::io_context context;
        Sender sender(context, row.destination);
        std::optional<boost::system::error_code> outcome;
        ::testing::internal::CaptureStdout();
        sender.Send(MakeBuffer(std::string(row.size, 'x')), [&](auto const& error) { outcome = error; });
        RunFor(context);
        // The failure must be reported only through the callback, never printed.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        ASSERT_TRUE(outcome.has_value());
        // A set error_code converts to true, so this requires an actual failure and not just a
        // callback.
        EXPECT_TRUE(*outcome);
    }
}

TEST(UdpSender, DeliversToSocat)
{
    boost::asio::io_context context;
    // Binding port 0 and closing again gives a port that was free a moment ago, for socat to bind.
    udp::socket probe(context, udp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    auto const port = probe.local_endpoint().port();
    probe.close();
    // socat prints the first datagram and ends; datagrams sent before it
    // listens are lost, so the test sends until socat has ended.
    std::atomic<bool> done{false};
    testing_support::ProcessResult result;
    std::thread peer([&] {
        // timeout ends socat after 5 seconds if nothing arrives, so the join below cannot hang;
        // socat's standard output is collected in result.out.
        result = testing_support::RunProcess("/usr/bin/timeout",
                                             {"5", "/usr/bin/socat", "-u", "UDP4-RECVFROM:" + std::to_string(port) + ",bind=127.0.0.1", "-"},
                                             {});
        done = true;
    });
    Sender sender(context, boost::asio::ip::address_v4::loopback(), port);
    // Up to 250 rounds 20 ms apart, about socat's 5-second limit; done ends the loop as soon as
    // socat has exited.
    for (int i = 0; i < 250 && !done; ++i) {
        sender.Send(MakeBuffer("to socat\n"), [](auto const&) {});
        RunFor(context);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    peer.join();
    // Only the first 9 bytes, the length of one message, are compared, since socat prints the
    // first datagram it gets.
    EXPECT_EQ(result.out.substr(0, 9), "to socat\n") << result.err;
}

} // namespace
} // namespace qor::protocol::network::udp
