// Frame header encode/decode, and FromBuffer (which also draws the unique id).
#include <halvoran/modules/websocketsdk/WebSocketHeader.h>
#include <halvoran/modules/websocketsdk/WebSocketNetworkRequestMessage.h>

#include <benchmark/benchmark.h>

#include <boost/asio/buffer.hpp>

namespace {

using namespace Halvoran::Modules::WebSocketSDK;

void HeaderEncode(benchmark::State& state)
{
    WebSocketHeader header;
    header.CommandClass = CommandClass::Media;
    header.CommandId = 16;
    for (auto _ : state) {
        // Each pass encodes a different sequence value; the unsigned counter wraps to 0 after 2^32
        // - 1.
        header.MessageSequence++;
        auto bytes = EncodeHeader(header, 1024, kProtobufSerialiser, 0);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(HeaderEncode);

void HeaderDecode(benchmark::State& state)
{
    WebSocketHeader header;
    header.CommandClass = CommandClass::Media;
    header.CommandId = 6;
    // Encoded once, with length 0. The default `WithLength` check then passes, since a 0-byte
    // payload fits within the 16 received bytes.
    auto const bytes = EncodeHeader(header, 0, kProtobufSerialiser, 0);
    for (auto _ : state) {
        auto decoded = DecodeHeader(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(HeaderDecode);

void FromBufferWithUniqueId(benchmark::State& state)
{
    WebSocketHeader header;
    // A default header: class and id are both zero.
    auto const bytes = EncodeHeader(header, 0, kProtobufSerialiser, 0);
    for (auto _ : state) {
        // A new buffer each pass, so its allocation and the 16-byte copy are timed along with
        // `FromBuffer`.
        boost::beast::flat_buffer buffer;
        buffer.commit(boost::asio::buffer_copy(buffer.prepare(bytes.size()), boost::asio::buffer(bytes)));
        auto message = FromBuffer(std::move(buffer));
        benchmark::DoNotOptimize(message);
    }
}
BENCHMARK(FromBufferWithUniqueId);

} // namespace
