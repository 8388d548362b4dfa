// Token look-ups among 100,000 targets, beside a bare hash map of the same
// pairs without the manager's lock.
#include <halvoran/onvif/OnvifTokens.h>

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Halvoran::Onvif::TokenManager;

constexpr std::size_t TARGETS = 100000;

struct Fixture {
    Fixture()
    {
        targets.reserve(TARGETS);
        for (std::size_t i = 0; i < TARGETS; ++i) {
            targets.push_back("device-io/camera-" + std::to_string(i / 8) + "/input-" + std::to_string(i % 8));
            tokens.push_back(manager->CreateToken(targets.back()));
            plain.emplace(targets.back(), tokens.back());
        }
    }
    std::shared_ptr<TokenManager> manager = TokenManager::Create();
    std::vector<std::string> targets;
    std::vector<std::string> tokens;
    std::unordered_map<std::string, std::string> plain;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// Looks up `lookup(fixture, i)` once per iteration, striding through the
// targets from `first`.
template <typename Lookup>
void Lookups(benchmark::State& state, std::size_t first, Lookup lookup)
{
    auto& fixture = Shared();
    std::size_t i = first;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lookup(fixture, i));
        i = (i + 7919) % TARGETS;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BareMapLookup(benchmark::State& state)
{
    Lookups(state, 0, [](Fixture& f, std::size_t i) { return f.plain.find(f.targets[i])->second; });
}
BENCHMARK(BM_BareMapLookup);

void BM_TokenForKnownTarget(benchmark::State& state)
{
    Lookups(state, 0, [](Fixture& f, std::size_t i) { return f.manager->GetTokenForTarget(f.targets[i]); });
}
BENCHMARK(BM_TokenForKnownTarget);

void BM_TargetForToken(benchmark::State& state)
{
    Lookups(state, 0, [](Fixture& f, std::size_t i) { return f.manager->GetTargetForToken(f.tokens[i]); });
}
BENCHMARK(BM_TargetForToken);

// Four threads on one manager: the cost of its one lock under contention.
void BM_TokenForKnownTargetThreads(benchmark::State& state)
{
    Lookups(state, static_cast<std::size_t>(state.thread_index()) * 977,
            [](Fixture& f, std::size_t i) { return f.manager->GetTokenForTarget(f.targets[i]); });
}
BENCHMARK(BM_TokenForKnownTargetThreads)->Threads(4)->UseRealTime();

} // namespace
