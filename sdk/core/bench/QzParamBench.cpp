// Reads of one transactional value by 1 and 8 threads at once, with a plain
// copy of the same text as the baseline.
#include "halvoran/application/core/QzParam.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using Halvoran::Application::Core::QzParam;

std::string const text = "192.168.100.200";
QzParam<std::string> value(text);
QzParam<int> number(7);

void CopyText(benchmark::State& state)
{
    for (auto _ : state) {
        std::string copy = text;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(CopyText)->Threads(1)->Threads(8)->UseRealTime();

void ReadText(benchmark::State& state)
{
    for (auto _ : state) {
        auto copy = value.Value();
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(ReadText)->Threads(1)->Threads(8)->UseRealTime();

void ReadNumber(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(number.Value());
}
BENCHMARK(ReadNumber)->Threads(1)->Threads(8)->UseRealTime();

} // namespace
