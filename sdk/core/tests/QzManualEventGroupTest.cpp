/*
 * Checks a manual-reset event group whose every id reaches one shared event. Set releases waiters
 * and the event stays set until Reset. TimeWait returns 0 when it times out. Close makes waits
 * return -1 for good, but only once the event is no longer set. Waiters run on async threads while
 * the test thread sets or closes the event, and Wait also acts as a boost interruption point.
 */
#include "halvoran/application/core/QzManualEventGroup.h"

#include <boost/thread/thread.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace Halvoran::Application::Core {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Long enough never to run out on a loaded machine when the event is set.
constexpr std::int32_t generous = 30000;

TEST(QzManualEventGroup, SetEventReleasesAtOnceUntilReset)
{
    QzManualEventGroup event;
    event.Set(0);
    // A set event makes Wait return 1 without blocking.
    EXPECT_EQ(event.Wait(0), 1);
    EXPECT_EQ(event.TimeWait(0, 0), 1);
    EXPECT_EQ(event.Wait(0), 1) << "a manual-reset event stays set";
    event.Reset(0);
    EXPECT_EQ(event.TimeWait(0, 0), 0);
}

TEST(QzManualEventGroup, TimeOutsOnAClearEvent)
{
    QzManualEventGroup event;
    EXPECT_EQ(event.TimeWait(0, 0), 0);
    // A negative time-out gives the same 0 result as zero.
    EXPECT_EQ(event.TimeWait(0, -5), 0);

    auto const start = Clock::now();
    EXPECT_EQ(event.TimeWait(0, 50), 0);
    // The wait must last the full 50 ms before reporting a time-out.
    EXPECT_GE(Clock::now() - start, milliseconds(50)) << "the time-out came back early";
}

TEST(QzManualEventGroup, SetFromAnotherThreadReleasesWaiters)
{
    QzManualEventGroup event;
    // The waiters may start before or after Set. Either way they must see 1, because a
    // manual-reset event stays set.
    auto timed = std::async(std::launch::async, [&] { return event.TimeWait(0, generous); });
    auto plain = std::async(std::launch::async, [&] { return event.Wait(0); });
    // Any id reaches the one event.
    event.Set(7);
    EXPECT_EQ(timed.get(), 1);
    EXPECT_EQ(plain.get(), 1);
}

TEST(QzManualEventGroup, CloseReleasesEveryWaiterForGood)
{
    QzManualEventGroup event;
    auto first = std::async(std::launch::async, [&] { return event.Wait(0); });
    auto second = std::async(std::launch::async, [&] { return event.TimeWait(0, generous); });
    // Close may run before either waiter starts. The later -1 checks show that a closed event
    // answers -1 to every new wait, so the order does not matter.
    event.Close();
    EXPECT_EQ(first.get(), -1);
    EXPECT_EQ(second.get(), -1);
    EXPECT_EQ(event.Wait(0), -1);
    EXPECT_EQ(event.TimeWait(0, generous), -1);
}

TEST(QzManualEventGroup, SetCountsBeforeClose)
{
    QzManualEventGroup event;
    event.Set(0);
    event.Close();
    // A Set made before Close still wins, so waits keep returning 1. Only after Reset does the
    // closed state show as -1.
    EXPECT_EQ(event.Wait(0), 1);
    EXPECT_EQ(event.TimeWait(0, 0), 1);
    event.Reset(0);
    EXPECT_EQ(event.Wait(0), -1);
}

TEST(QzManualEventGroup, WaitIsAnInterruptionPoint)
{
    QzManualEventGroup event;
    std::promise<bool> interrupted;
    auto result = interrupted.get_future();
    boost::thread waiter([&] {
        try {
            event.Wait(0);
            interrupted.set_value(false);
        } catch (boost::thread_interrupted const&) {
            interrupted.set_value(true);
        }
    });
    // interrupt may land before Wait is entered. Boost keeps the request pending until the next
    // interruption point, so Wait still throws.
    waiter.interrupt();
    EXPECT_TRUE(result.get());
    // The thread is joined before the event and the promise it refers to go out of scope.
    waiter.join();
}

} // namespace
} // namespace Halvoran::Application::Core
