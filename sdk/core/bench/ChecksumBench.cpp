// CRC-32 throughput beside zlib's crc32 over the same buffer.
#include "halvoran/application/core/Checksum.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

namespace {

std::string Buffer(benchmark::State const& state)
{
    std::string buffer(static_cast<std::size_t>(state.range(0)), '\0');
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<char>(i * 131 + 7);
    return buffer;
}

void CalculateCRC(benchmark::State& state)
{
    auto const buffer = Buffer(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(Halvoran::Application::Core::CalculateCRC(buffer));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(CalculateCRC)->Arg(64)->Arg(1 << 20);

void ZlibCrc32(benchmark::State& state)
{
    auto const buffer = Buffer(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            ::crc32(0, reinterpret_cast<Bytef const*>(buffer.data()), static_cast<uInt>(buffer.size())));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(ZlibCrc32)->Arg(64)->Arg(1 << 20);

} // namespace
