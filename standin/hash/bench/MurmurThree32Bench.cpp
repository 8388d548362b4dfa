#include "qor/hash/MurmurThree32.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace {

std::string Name(benchmark::State const& state)
{
    return std::string(static_cast<std::size_t>(state.range(0)), 'q');
}

// Type ids are hashed on every type test, so the id must stay close to the
// standard library's own string hash.
void MurmurThree32MakeData(benchmark::State& state)
{
    std::string const name = Name(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(qor::hash::MurmurThree32::MakeData(boost::string_view(name)));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void StdHashBaseline(benchmark::State& state)
{
    std::string const name = Name(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::hash<std::string_view>{}(name));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(MurmurThree32MakeData)->Arg(16)->Arg(256);
BENCHMARK(StdHashBaseline)->Arg(16)->Arg(256);

} // namespace
