/*
 * Exercises the task schedulers. Detached schedulers run queued tasks in order on a thread of
 * their own and keep draining after destruction. Bounded asio schedulers drop or block once their
 * queue_size_monitor limit is reached. The tests also cover a strand-based scheduler and the
 * monitor's reset. Gates and promises make each test wait at exact points rather than on sleeps,
 * and every test owns its own io_context.
 */
#include <scheduler/AsioScheduler.h>
#include <scheduler/DetachedScheduler.h>
#include <scheduler/QueueSizeMonitor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A gate that tasks wait at until the test opens it.
class Gate {
public:
    // Open may be called only once, since a second set_value on the promise throws; the shared
    // future lets any number of tasks wait.
    void Open() { promise_.set_value(); }
    void Wait() const { future_.wait(); }

private:
    std::promise<void> promise_;
    std::shared_future<void> future_ = promise_.get_future().share();
};

TEST(DetachedScheduler, DestroyedWithQueuedTasksStillRunsThemInOrder)
{
    boost::asio::io_context context;
    std::vector<int> order;
    std::promise<void> done;
    Gate gate;
    {
        scheduler::detached_scheduler tasks(context);
        // The first task blocks the queue, so all ten later tasks are still queued when the
        // scheduler goes out of scope.
        tasks.post([&] { gate.Wait(); });
        for (int i = 0; i < 10; ++i) {
            tasks.post([&, i] {
                order.push_back(i);
                if (i == 9) {
                    done.set_value();
                }
            });
        }
    } // returns while the first task still waits at the gate
    gate.Open();
    done.get_future().wait();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(DetachedScheduler, TaskMayDestroyItsOwnScheduler)
{
    boost::asio::io_context context;
    auto tasks = std::make_unique<scheduler::detached_scheduler>(context);
    std::promise<void> after;
    Gate gate;
    // Both tasks are queued before the first one destroys the scheduler.
    tasks->post([&] {
        gate.Wait();
        // Resetting the unique_ptr destroys the scheduler from inside its own task; the second
        // queued task must still run.
        tasks.reset();
    });
    tasks->post([&] { after.set_value(); });
    gate.Open();
    EXPECT_EQ(after.get_future().wait_for(10s), std::future_status::ready);
}

TEST(DetachedScheduler, TwoSchedulersRunOnTwoThreadsOffThePoster)
{
    boost::asio::io_context context;
    scheduler::detached_scheduler first(context);
    scheduler::detached_scheduler second(context);
    std::promise<std::thread::id> a;
    std::promise<std::thread::id> b;
    first.post([&] { a.set_value(std::this_thread::get_id()); });
    second.post([&] { b.set_value(std::this_thread::get_id()); });
    auto const idA = a.get_future().get();
    auto const idB = b.get_future().get();
    // Different thread ids show that each detached scheduler has its own thread, and the first
    // does not run on the test thread.
    EXPECT_NE(idA, idB);
    EXPECT_NE(idA, std::this_thread::get_id());
    EXPECT_EQ(&first.context(), &context);
}

TEST(DetachedScheduler, QueuedTaskKeepsTheContextRunning)
{
    boost::asio::io_context context;
    scheduler::detached_scheduler tasks(context);
    Gate gate;
    std::atomic<bool> ran{false};
    tasks.post([&] {
        gate.Wait();
        ran = true;
    });
    std::thread runner([&] { context.run(); });
    // run() cannot have returned: the task is still outstanding work.
    EXPECT_FALSE(context.stopped());
    gate.Open();
    runner.join();
    EXPECT_TRUE(ran);
}

TEST(DetachedScheduler, ThrowingTaskDoesNotStopTheQueue)
{
    boost::asio::io_context context;
    scheduler::detached_scheduler tasks(context);
    std::promise<void> after;
    // The exception must stay inside this task: the next task still runs within ten seconds.
    tasks.post([] { throw std::runtime_error("task failed"); });
    tasks.post([&] { after.set_value(); });
    EXPECT_EQ(after.get_future().wait_for(10s), std::future_status::ready);
}

TEST(DroppingAsioScheduler, RefusesAboveItsLimitUntilATaskEnds)
{
    boost::asio::io_context context;
    scheduler::dropping_asio_scheduler tasks(context, 2);
    EXPECT_TRUE(tasks.post([] {}));
    EXPECT_TRUE(tasks.post([] {}));
    scheduler::task refused = [] {};
    // With a limit of 2 and no task run yet, the third post is refused and leaves the task
    // unmoved, so the caller still owns it.
    EXPECT_FALSE(tasks.post(std::move(refused)));
    EXPECT_TRUE(static_cast<bool>(refused)); // not taken
    EXPECT_FALSE(tasks.lease().valid());
    // Running one task frees one slot, which lets a new post in.
    context.run_one();
    EXPECT_TRUE(tasks.post([] {}));
}

TEST(DroppingAsioScheduler, LeaseIsEmptiedWhenPosted)
{
    boost::asio::io_context context;
    scheduler::dropping_asio_scheduler tasks(context, 1);
    // A lease reserves the single slot in advance; posting with it consumes the token instead of
    // counting a second task.
    auto token = tasks.lease();
    ASSERT_TRUE(token.valid());
    bool ran = false;
    tasks.post([&] { ran = true; }, std::move(token));
    EXPECT_FALSE(token.valid()); // NOLINT(bugprone-use-after-move): the token is emptied
    context.run_one();
    EXPECT_TRUE(ran);
}

TEST(BlockingAsioScheduler, WaitsItsTimeOutThenRefuses)
{
    boost::asio::io_context context;
    scheduler::blocking_asio_scheduler tasks(context, 1, boost::chrono::milliseconds(100));
    Gate gate;
    ASSERT_TRUE(tasks.post([&] { gate.Wait(); }));
    // The gated task holds the only slot while the runner thread is inside it, so the next post
    // waits the whole 100 ms and then fails without adding to the queue.
    std::thread runner([&] { context.run_one(); });
    auto const start = std::chrono::steady_clock::now();
    EXPECT_FALSE(tasks.post([] {}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_EQ(tasks.queue_size(), 1);
    gate.Open();
    runner.join();
    EXPECT_TRUE(tasks.post([] {}));
    context.run_one();
}

TEST(BasicAsioScheduler, RunsOnTheStrandInOrder)
{
    boost::asio::io_context context;
    scheduler::basic_asio_scheduler tasks(context);
    std::vector<int> order;
    bool inside = false;
    for (int i = 0; i < 3; ++i) {
        tasks.post([&, i] {
            order.push_back(i);
            // Each task sees running_in_this_thread() as true because poll() runs the strand's
            // handlers on this thread.
            inside = tasks.running_in_this_thread();
        });
    }
    EXPECT_FALSE(tasks.running_in_this_thread());
    context.poll();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(inside);
}

TEST(QueueSizeMonitor, ResetReleasesEveryBlockedCaller)
{
    scheduler::queue_size_monitor monitor(1);
    ASSERT_TRUE(monitor.wait_and_increment(boost::chrono::seconds(0)));
    std::vector<std::future<bool>> callers;
    for (int i = 0; i < 3; ++i) {
        callers.push_back(std::async(std::launch::async,
                                     [&] { return monitor.wait_and_increment(boost::chrono::seconds(60)); }));
    }
    // Spinning until all three are counted as blocked makes reset() release waiters rather than
    // race their arrival.
    while (monitor.blocked_count() != 3) {
        std::this_thread::yield();
    }
    monitor.reset();
    for (auto& caller : callers) {
        EXPECT_TRUE(caller.get());
    }
    EXPECT_EQ(monitor.queue_size(), 0);
}

} // namespace
