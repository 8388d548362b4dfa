// CRC-32 and MD5 throughput beside zlib's crc32 and OpenSSL's one-shot MD5()
// over the same buffer; the stand-in qor::hash::Md5 is measured here too, so
// both MD5 helpers share one baseline.
#include "halvoran/application/core/Checksum.h"

#include <qor/hash/Md5.h>

// MD5() is deprecated in OpenSSL 3 but still the plainest baseline.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <string>

namespace {

std::string Buffer(benchmark::State const& state)
{
    // Sized by the benchmark argument and built once, outside the timed loop.
    std::string buffer(static_cast<std::size_t>(state.range(0)), '\0');
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<char>(i * 131 + 7);
    return buffer;
}

void CalculateCRC(benchmark::State& state)
{
    auto const buffer = Buffer(state);
    // DoNotOptimize keeps the result alive so the unused checksum call cannot be removed.
    for (auto _ : state)
        benchmark::DoNotOptimize(Halvoran::Application::Core::CalculateCRC(buffer));
    // Iterations times buffer size lets Google Benchmark report bytes per second, comparable
    // across the buffer sizes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(CalculateCRC)->Arg(64)->Arg(4096)->Arg(1 << 20);

void ZlibCrc32(benchmark::State& state)
{
    auto const buffer = Buffer(state);
    for (auto _ : state) {
        // Starting from 0 computes a fresh CRC-32 of the whole buffer; the uInt cast holds for
        // sizes up to the 1 MiB argument.
        benchmark::DoNotOptimize(
            ::crc32(0, reinterpret_cast<Bytef const*>(buffer.data()), static_cast<uInt>(buffer.size())));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(ZlibCrc32)->Arg(64)->Arg(4096)->Arg(1 << 20);

void Md5Digest(benchmark::State& state)
{
    auto const buffer = Buffer(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(Halvoran::Application::Core::Md5Digest(buffer));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
// The MD5 variants run only at 64 bytes and 1 MiB, the smallest and largest CRC sizes.
BENCHMARK(Md5Digest)->Arg(64)->Arg(1 << 20);

void QorMd5(benchmark::State& state)
{
    auto const buffer = Buffer(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::hash::Md5(buffer.data(), buffer.size()).GetDigest());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(QorMd5)->Arg(64)->Arg(1 << 20);

void OpenSslMd5(benchmark::State& state)
{
    auto const buffer = Buffer(state);
    // One output buffer reused across iterations; MD5 writes the digest into it.
    unsigned char digest[MD5_DIGEST_LENGTH];
    for (auto _ : state) {
        benchmark::DoNotOptimize(MD5(reinterpret_cast<unsigned char const*>(buffer.data()), buffer.size(), digest));
        // ClobberMemory makes the digest writes count as observed, so they cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(OpenSslMd5)->Arg(64)->Arg(1 << 20);

} // namespace
