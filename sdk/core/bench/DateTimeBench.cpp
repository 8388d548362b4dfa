// Rescaling and epoch conversions per call; RescaleRound's two paths (32-bit
// operands and the 128-bit product) beside a plain multiply and divide.
#include "halvoran/application/core/DateTime.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <benchmark/benchmark.h>

namespace {

namespace DateTime = Halvoran::Application::Core::DateTime;

void PlainMultiplyDivide(benchmark::State& state)
{
    // The same operands as RescaleSmallOperands, done with a plain multiply and divide; the
    // product still fits in 64 bits.
    std::int64_t a = 123456789;
    for (auto _ : state) {
        // Marking a as possibly changed on each pass keeps the computation from being hoisted out
        // of the loop.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(a * 90000 / 1000000000);
    }
}
BENCHMARK(PlainMultiplyDivide);

void RescaleSmallOperands(benchmark::State& state)
{
    std::int64_t a = 123456789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(DateTime::Media::RescaleRound(a, 90000, 1000000000, 5));
    }
}
BENCHMARK(RescaleSmallOperands);

void RescaleWideProduct(benchmark::State& state)
{
    // Multiplied by 90000000000 this value exceeds 64 bits, so RescaleRound has to take its
    // 128-bit product path.
    std::int64_t a = 1709647407250000000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(DateTime::Media::RescaleRound(a, 90000000000, 1000000000000, 5));
    }
}
BENCHMARK(RescaleWideProduct);

void PosixTimeToEpochTime(benchmark::State& state)
{
    // Parsed once outside the loop, so only the conversion is timed.
    auto const time = boost::posix_time::from_iso_string("20240305T140327.250000");
    for (auto _ : state)
        benchmark::DoNotOptimize(DateTime::PosixTimeToEpochTime(time, DateTime::QzTimeUnit::Nanoseconds));
}
BENCHMARK(PosixTimeToEpochTime);

void EpochTimeToPosixTime(benchmark::State& state)
{
    // A count of milliseconds, matching the unit passed to each conversion.
    std::uint64_t count = 1709647407250;
    for (auto _ : state) {
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(DateTime::EpochTimeToPosixTime(count, DateTime::QzTimeUnit::Milliseconds));
    }
}
BENCHMARK(EpochTimeToPosixTime);

void EpochTimeToNtpTime(benchmark::State& state)
{
    std::uint64_t count = 1709647407250;
    for (auto _ : state) {
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(DateTime::EpochTimeToNtpTime(count, DateTime::QzTimeUnit::Milliseconds));
    }
}
BENCHMARK(EpochTimeToNtpTime);

} // namespace
