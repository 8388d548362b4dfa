// Posts per second through the fan-out with 1 and 8 sinks, beside the same
// sinks called directly (the floor that any fan-out adds its cost to).
#include <halvoran/events/AllEventsSinkCollection.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Halvoran::Events;

// CountingSink takes only RestfulApiResponseEvent and adds its response code to a total. Every
// other event type gets an empty override, so the class is concrete and those events cost only a
// virtual call.
class CountingSink : public IAllEventsSink {
public:
    // Running sum of response codes. With the shared event at 200, n posts reaching one sink leave
    // 200 * n.
    std::int64_t count = 0;
    void HandleEvent(RestfulApiResponseEvent const& event) override { count += event.response_code; }
// Emits one empty override per event type. It is undefined right after the list so it stays local
// to this class.
#define COUNTING_SINK_IGNORE(Event)                                                                                    \
    void HandleEvent(Event const&) override {}
    COUNTING_SINK_IGNORE(DiskHealthEvent)
    COUNTING_SINK_IGNORE(DiskTemperatureEvent)
    COUNTING_SINK_IGNORE(CPUUsageEvent)
    COUNTING_SINK_IGNORE(DeviceTemperatureEvent)
    COUNTING_SINK_IGNORE(MemoryUsageEvent)
    COUNTING_SINK_IGNORE(ThroughputEvent)
    COUNTING_SINK_IGNORE(DiskFaultEvent)
    COUNTING_SINK_IGNORE(DiskPresenceEvent)
    COUNTING_SINK_IGNORE(DiskReadOnlyEvent)
    COUNTING_SINK_IGNORE(DiskStepEvent)
    COUNTING_SINK_IGNORE(GenericOnvifEvent)
    COUNTING_SINK_IGNORE(DeviceAddedEvent)
    COUNTING_SINK_IGNORE(DeviceRemovedEvent)
    COUNTING_SINK_IGNORE(ConnectionFailureEvent)
    COUNTING_SINK_IGNORE(StreamConnectionEvent)
    COUNTING_SINK_IGNORE(StreamDisconnectionEvent)
    COUNTING_SINK_IGNORE(DeviceStateChangedEvent)
    COUNTING_SINK_IGNORE(DeviceMotionDetectionEvent)
    COUNTING_SINK_IGNORE(ActiveConnectionsEvent)
    COUNTING_SINK_IGNORE(DeviceDataRateEvent)
    COUNTING_SINK_IGNORE(DeviceThresholdDataRateLimitExceededEvent)
    COUNTING_SINK_IGNORE(DeviceThresholdDataRateLimitRestoredEvent)
    COUNTING_SINK_IGNORE(UserAuthenticationEvent)
    COUNTING_SINK_IGNORE(PSUStatusEvent)
    COUNTING_SINK_IGNORE(RestfulApiRequestEvent)
    COUNTING_SINK_IGNORE(WebSocketApiRequestEvent)
    COUNTING_SINK_IGNORE(WebSocketApiResponseEvent)
    COUNTING_SINK_IGNORE(NetworkInputExceedsArrayThroughputEvent)
    COUNTING_SINK_IGNORE(NetworkInputNoLongerExceedsArrayThroughputEvent)
    COUNTING_SINK_IGNORE(DigitalInputChangedEvent)
    COUNTING_SINK_IGNORE(RelayOutputChangedEvent)
#undef COUNTING_SINK_IGNORE
};

// Built once at namespace scope and only read by every benchmark and thread, so event construction
// stays out of the timed loops.
RestfulApiResponseEvent const event = [] {
    RestfulApiResponseEvent e;
    e.response_code = 200;
    e.unique_id = "req";
    return e;
}();

// Registers state.range(0) sinks (1 or 8) with the collection, then times one HandleEvent post per
// iteration.
void BM_FanOut(benchmark::State& state)
{
    AllEventsSinkCollection collection;
    std::vector<std::unique_ptr<CountingSink>> sinks;
    for (int i = 0; i < state.range(0); ++i)
        collection.AddEventSink(*sinks.emplace_back(std::make_unique<CountingSink>()));
    for (auto _ : state)
        collection.HandleEvent(event);
    // Reading a count after the loop keeps the handler work observable. Items processed counts
    // posts, not handler calls, so with 8 sinks items/s is still posts per second.
    benchmark::DoNotOptimize(sinks.front()->count);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FanOut)->Arg(1)->Arg(8);

// The floor for the fan-out: the same sinks reached through IEventSink<RestfulApiResponseEvent>
// pointers. Each call is a virtual dispatch, with no collection in between.
void BM_DirectCalls(benchmark::State& state)
{
    std::vector<std::unique_ptr<CountingSink>> sinks;
    std::vector<IEventSink<RestfulApiResponseEvent>*> targets;
    for (int i = 0; i < state.range(0); ++i)
        targets.push_back(sinks.emplace_back(std::make_unique<CountingSink>()).get());
    for (auto _ : state) {
        for (auto* target : targets)
            target->HandleEvent(event);
        // Forces the counters' writes out on each iteration, so the per-sink calls cannot be
        // merged across iterations.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sinks.front()->count);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectCalls)->Arg(1)->Arg(8);

// Four threads posting to one collection with 8 sinks.
void BM_FanOutContended(benchmark::State& state)
{
    // Static, so all four threads share one collection and one sink set. Thread 0 fills them
    // before its timed loop, and the empty() check stops later runs from adding another 8 sinks.
    static AllEventsSinkCollection collection;
    static std::vector<std::unique_ptr<CountingSink>> sinks;
    if (state.thread_index() == 0 && sinks.empty())
        for (int i = 0; i < 8; ++i)
            collection.AddEventSink(*sinks.emplace_back(std::make_unique<CountingSink>()));
    for (auto _ : state)
        collection.HandleEvent(event);
    state.SetItemsProcessed(state.iterations());
}
// Wall-clock time, since CPU time summed over four threads would hide waiting on the shared
// collection.
BENCHMARK(BM_FanOutContended)->Threads(4)->UseRealTime();

} // namespace
