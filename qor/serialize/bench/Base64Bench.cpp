// Base64 throughput (bytes/s of raw data), beside the encoder and decoder
// that cereal ships for its own archives, on the same input.
#include <qor/serialize/Base64.h>

#include <cereal/external/base64.hpp>

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Builds the shared input once, on the first call: 1 << 20 = 1,048,576 bytes from a fixed-seed
// Mersenne Twister, so every benchmark and every run sees the same data.
std::vector<unsigned char> const& Input()
{
    static std::vector<unsigned char> const bytes = [] {
        std::vector<unsigned char> data(1 << 20);
        std::mt19937 random(7);
        // Each 32-bit draw is cut down to its low 8 bits.
        for (auto& byte : data)
            byte = static_cast<unsigned char>(random());
        return data;
    }();
    return bytes;
}

void Encode(benchmark::State& state)
{
    auto const& bytes = Input();
    for (auto _ : state)
        benchmark::DoNotOptimize(cereal::encode::Base64(bytes.data(), bytes.size()));
    // Counts raw input bytes, so the reported rate is raw data per second and can be compared
    // across the four benchmarks.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(Encode);

void EncodeCereal(benchmark::State& state)
{
    auto const& bytes = Input();
    for (auto _ : state)
        benchmark::DoNotOptimize(cereal::base64::encode(bytes.data(), static_cast<std::size_t>(bytes.size())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(EncodeCereal);

void Decode(benchmark::State& state)
{
    auto const& bytes = Input();
    std::string const text = cereal::encode::Base64(bytes.data(), bytes.size());
    // out lives outside the loop, so after the first iteration a resize to the same size keeps its
    // buffer and later iterations do not allocate for it.
    std::vector<unsigned char> out;
    for (auto _ : state) {
        cereal::decode::Base64(text, out);
        benchmark::DoNotOptimize(out.data());
    }
    // Rated by decoded bytes, not by the longer text of (1048576 + 2) / 3 * 4 = 1,398,104
    // characters.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(Decode);

void DecodeCereal(benchmark::State& state)
{
    auto const& bytes = Input();
    // Both decoders read text from the qor encoder, so their input is identical.
    std::string const text = cereal::encode::Base64(bytes.data(), bytes.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(cereal::base64::decode(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(DecodeCereal);

} // namespace
