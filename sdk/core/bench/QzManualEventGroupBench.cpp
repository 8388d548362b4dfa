// Set-to-wake latency: one thread sets the event, the other wakes, resets it
// and sets a second event in reply; one iteration is one round trip.
#include "halvoran/application/core/QzManualEventGroup.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace {

using Halvoran::Application::Core::QzManualEventGroup;

void SetToWakeRoundTrip(benchmark::State& state)
{
    QzManualEventGroup ping;
    QzManualEventGroup pong;
    std::thread echo([&] {
        while (ping.Wait(0) == 1) {
            ping.Reset(0);
            pong.Set(0);
        }
    });
    for (auto _ : state) {
        ping.Set(0);
        pong.Wait(0);
        pong.Reset(0);
    }
    ping.Close();
    echo.join();
}
BENCHMARK(SetToWakeRoundTrip)->UseRealTime();

} // namespace
