// Datagrams received per second by udp::Receiver beside a bare Asio receive
// loop on the same loopback traffic. Each iteration sends one batch that fits
// in the socket's receive queue, then receives all of it.
#include "qor/protocol/network/udp/Receiver.h"

#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <array>
#include <functional>
#include <string>

namespace {

using boost::asio::ip::udp;
using qor::protocol::network::udp::Operation;
using qor::protocol::network::udp::Receiver;

constexpr int Batch = 64;
constexpr std::size_t DatagramSize = 256;

unsigned short FreePort()
{
    boost::asio::io_context context;
    udp::socket probe(context, udp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    return probe.local_endpoint().port();
}

// Sends a batch per iteration and runs the context until the receive loop
// under test has counted all of it.
void Drive(benchmark::State& state, boost::asio::io_context& context, udp::endpoint const& target,
           long const& received)
{
    static std::string const datagram(DatagramSize, 'd');
    udp::socket sender(context, udp::endpoint(udp::v4(), 0));
    for (auto _ : state) {
        for (int i = 0; i < Batch; ++i)
            sender.send_to(boost::asio::buffer(datagram), target);
        for (long goal = received + Batch; received < goal;)
            context.run_one();
    }
    state.SetItemsProcessed(received);
}

void BM_Receiver(benchmark::State& state)
{
    boost::asio::io_context context;
    auto const port = FreePort();
    long received = 0;
    Receiver receiver(context, port, boost::none, 65536, [&](auto const&, auto buffer, udp::endpoint) {
        benchmark::DoNotOptimize(buffer);
        ++received;
        return Operation::Continue;
    });
    receiver.Start();
    Drive(state, context, udp::endpoint(boost::asio::ip::address_v4::loopback(), port), received);
}
BENCHMARK(BM_Receiver)->UseRealTime();

// The baseline: one reused buffer, one pending receive, no copy.
void BM_BareAsioLoop(benchmark::State& state)
{
    boost::asio::io_context context;
    udp::socket socket(context, udp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    std::array<char, 65536> buffer;
    udp::endpoint from;
    long received = 0;
    std::function<void()> receive = [&] {
        socket.async_receive_from(boost::asio::buffer(buffer), from, [&](auto const& error, std::size_t length) {
            benchmark::DoNotOptimize(length);
            if (!error) {
                ++received;
                receive();
            }
        });
    };
    receive();
    Drive(state, context, socket.local_endpoint(), received);
}
BENCHMARK(BM_BareAsioLoop)->UseRealTime();

} // namespace
