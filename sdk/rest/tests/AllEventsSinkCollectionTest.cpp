#include <halvoran/events/AllEventsSinkCollection.h>

#include "RestTesting.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace Halvoran::Events;
using rest_testing::RecordingSink;

RestfulApiResponseEvent Response(std::uint16_t code)
{
    RestfulApiResponseEvent event;
    event.response_code = code;
    return event;
}

// Calls a hook from inside HandleEvent of responses.
class HookSink : public RecordingSink {
public:
    std::function<void()> hook;
    void HandleEvent(RestfulApiResponseEvent const& event) override
    {
        RecordingSink::HandleEvent(event);
        if (hook)
            hook();
    }
    using RecordingSink::HandleEvent;
};

TEST(AllEventsSinkCollection, PostWithoutSinksDoesNothing)
{
    AllEventsSinkCollection collection;
    EXPECT_NO_THROW(collection.HandleEvent(Response(200)));
    EXPECT_NO_THROW(collection.HandleEvent(DiskHealthEvent{}));
}

TEST(AllEventsSinkCollection, EachRegisteredSinkOncePerPostInAddressOrder)
{
    AllEventsSinkCollection collection;
    HookSink sinks[2];
    std::vector<void*> order;
    for (auto& sink : sinks)
        sink.hook = [&order, &sink] { order.push_back(&sink); };
    collection.AddEventSink(sinks[1]);
    collection.AddEventSink(sinks[0]);
    collection.AddEventSink(sinks[1]);
    collection.HandleEvent(Response(204));
    collection.HandleEvent(CPUUsageEvent{});
    EXPECT_EQ(order, (std::vector<void*>{&sinks[0], &sinks[1]}));
    EXPECT_EQ(sinks[1].responses.size(), 1u);
    EXPECT_EQ(sinks[1].responses[0].response_code, 204);
    EXPECT_EQ(sinks[0].others, 1);

    collection.RemoveEventSink(sinks[1]);
    collection.RemoveEventSink(sinks[1]);
    collection.HandleEvent(Response(200));
    EXPECT_EQ(sinks[0].responses.size(), 2u);
    EXPECT_EQ(sinks[1].responses.size(), 1u);
}

TEST(AllEventsSinkCollection, SinkAddedDuringAPostWaitsForTheNext)
{
    AllEventsSinkCollection collection;
    HookSink first;
    RecordingSink second;
    first.hook = [&] { collection.AddEventSink(second); };
    collection.AddEventSink(first);
    collection.HandleEvent(Response(1));
    EXPECT_TRUE(second.responses.empty());
    collection.HandleEvent(Response(2));
    EXPECT_EQ(second.responses.size(), 1u);
}

TEST(AllEventsSinkCollection, SinkRemovedDuringAPostIsNotCalledAgain)
{
    AllEventsSinkCollection collection;
    HookSink sinks[2];
    // Whichever is called first removes both, itself included, without
    // waiting for its own call.
    for (auto& sink : sinks)
        sink.hook = [&] {
            collection.RemoveEventSink(sinks[0]);
            collection.RemoveEventSink(sinks[1]);
        };
    collection.AddEventSink(sinks[0]);
    collection.AddEventSink(sinks[1]);
    collection.HandleEvent(Response(1));
    EXPECT_EQ(sinks[0].responses.size() + sinks[1].responses.size(), 1u);
}

TEST(AllEventsSinkCollection, ThrowingSinkStopsOnlyThatPost)
{
    AllEventsSinkCollection collection;
    HookSink sinks[2];
    bool throwOnce = true;
    auto* const first = &sinks[0];
    first->hook = [&] {
        if (std::exchange(throwOnce, false))
            throw std::runtime_error("sink failed");
    };
    collection.AddEventSink(sinks[0]);
    collection.AddEventSink(sinks[1]);
    EXPECT_THROW(collection.HandleEvent(Response(1)), std::runtime_error);
    EXPECT_TRUE(sinks[1].responses.empty());
    collection.HandleEvent(Response(2));
    EXPECT_EQ(sinks[0].responses.size(), 2u);
    EXPECT_EQ(sinks[1].responses.size(), 1u);
    // The failed call ended: removing does not wait for it.
    collection.RemoveEventSink(sinks[0]);
}

TEST(AllEventsSinkCollection, NestedCollectionForwards)
{
    AllEventsSinkCollection outer;
    AllEventsSinkCollection inner;
    RecordingSink sink;
    inner.AddEventSink(sink);
    outer.AddEventSink(inner);
    outer.HandleEvent(Response(5));
    outer.HandleEvent(RelayOutputChangedEvent{});
    EXPECT_EQ(sink.responses.size(), 1u);
    EXPECT_EQ(sink.others, 1);
}

TEST(AllEventsSinkCollection, SingletonIsOneObject)
{
    EXPECT_EQ(&EventSinkSingleton(), &EventSinkSingleton());
}

// A sink removed while other threads post is never called once
// RemoveEventSink has returned: the sink below poisons itself after its
// removal and counts a call that arrives later. Each round removes a sink
// that the posters are calling, then keeps it alive until every poster has
// finished a post begun after the removal.
TEST(AllEventsSinkCollection, RemovedSinkIsNeverCalledAfterRemoveReturns)
{
    constexpr int kPosters = 4;
    constexpr int kRounds = 100;
    AllEventsSinkCollection collection;
    struct GuardedSink : RecordingSink {
        std::atomic<bool> gone{false};
        std::atomic<int> calls{0};
        std::atomic<int> lateCalls{0};
        void HandleEvent(RestfulApiResponseEvent const&) override
        {
            ++calls;
            std::this_thread::yield();
            if (gone)
                ++lateCalls;
        }
        using RecordingSink::HandleEvent;
    };
    std::atomic<bool> stop{false};
    std::array<std::atomic<long>, kPosters> posts{};
    std::vector<std::thread> posters;
    for (int i = 0; i < kPosters; ++i)
        posters.emplace_back([&, i] {
            while (!stop) {
                collection.HandleEvent(Response(200));
                ++posts[i];
            }
        });
    // The posters never pause, so each wait ends soon; the deadline is only
    // a safety net.
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto const waitFor = [&](auto const& done) {
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    };

    bool waited = true;
    for (int round = 0; round < kRounds && waited; ++round) {
        GuardedSink sink;
        collection.AddEventSink(sink);
        waited = waitFor([&] { return sink.calls >= 3; });
        collection.RemoveEventSink(sink);
        sink.gone = true;
        // A post under way now ends with the first count, one begun after
        // the removal with the second.
        for (auto& count : posts) {
            auto const seen = count.load();
            waited = waited && waitFor([&] { return count >= seen + 2; });
        }
        EXPECT_EQ(sink.lateCalls, 0) << "round " << round;
        if (sink.lateCalls != 0)
            break;
    }
    stop = true;
    for (auto& poster : posters)
        poster.join();
    EXPECT_TRUE(waited) << "the posters stalled";
}

} // namespace
