#include <halvoran/application/core/BoundedBlockingQueue.h>

#include "RecordingLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Halvoran::Application::Core::BoundedBlockingQueue;
using Halvoran::Application::Core::QZLS_DEBUG;

class BoundedBlockingQueueTest : public ::testing::Test {
protected:
    std::shared_ptr<store_testing::RecordingLog> log = std::make_shared<store_testing::RecordingLog>();
    store_testing::ScopedPlatformLog scope{log};
    BoundedBlockingQueue<std::shared_ptr<int>> queue{5, "WebSocketClientSession - id"};

    void Fill()
    {
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(queue.Enqueue(std::make_shared<int>(i), 0), 0);
        }
    }
};

TEST_F(BoundedBlockingQueueTest, SixthEnqueueTimesOutWithOneRecord)
{
    Fill();
    auto item = std::make_shared<int>(6);
    std::weak_ptr<int> watch = item;
    EXPECT_EQ(queue.Enqueue(std::move(item), 0), 2);
    EXPECT_TRUE(watch.expired());
    auto records = log->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, QZLS_DEBUG);
    EXPECT_EQ(records[0].second, "BoundedBlockingQueue::Enqueue - Queue 'WebSocketClientSession - id' - Failed "
                                 "waiting to enqueue due to timeout");
}

TEST_F(BoundedBlockingQueueTest, ItemsComeOutInOrder)
{
    Fill();
    for (int i = 0; i < 5; ++i) {
        std::shared_ptr<int> out;
        ASSERT_TRUE(queue.TryDequeue(out));
        EXPECT_EQ(*out, i);
    }
    std::shared_ptr<int> out;
    EXPECT_FALSE(queue.TryDequeue(out));
}

TEST_F(BoundedBlockingQueueTest, WaitingSenderGetsRoomWhenAnItemIsTaken)
{
    Fill();
    auto sender = std::async(std::launch::async, [&] { return queue.Enqueue(std::make_shared<int>(5), -1); });
    std::shared_ptr<int> out;
    ASSERT_TRUE(queue.TryDequeue(out));
    EXPECT_EQ(sender.get(), 0);
}

TEST_F(BoundedBlockingQueueTest, CloseReleasesWaitingSendersAndItems)
{
    Fill();
    std::weak_ptr<int> queued;
    {
        std::shared_ptr<int> peek;
        ASSERT_TRUE(queue.TryDequeue(peek));
        queued = peek;
        ASSERT_EQ(queue.Enqueue(peek, 0), 0);
    }
    std::vector<std::future<int>> senders;
    for (int i = 0; i < 3; ++i) {
        senders.push_back(std::async(std::launch::async, [&] { return queue.Enqueue(std::make_shared<int>(9), -1); }));
    }
    // Whether a sender is already waiting or arrives after the close, it is
    // told "closed".
    queue.Close();
    for (auto& sender : senders) {
        EXPECT_EQ(sender.get(), 1);
    }
    EXPECT_TRUE(queued.expired());
    std::shared_ptr<int> out;
    EXPECT_FALSE(queue.TryDequeue(out));
    EXPECT_EQ(queue.Enqueue(std::make_shared<int>(1), 1000), 1);
    queue.Close();
    EXPECT_TRUE(queue.IsClosed());
}

// Wakes every producer waiting on a full queue without ever leaving it room:
// a probe's refused Enqueue writes its time-out record while it holds the
// queue's (recursive) lock, and the log, on the probe's thread, takes one
// item out (which wakes the waiters) and puts one back before that lock is
// let go.
class WakingLog : public store_testing::RecordingLog {
public:
    void Write(std::string const& text, Halvoran::Application::Core::QzLogSeverity severity) override
    {
        if (std::this_thread::get_id() == prober && queue != nullptr) {
            std::shared_ptr<int> item;
            if (queue->TryDequeue(item)) {
                ++wakes;
                queue->Enqueue(std::move(item), 0);
            }
            return;
        }
        RecordingLog::Write(text, severity);
    }

    BoundedBlockingQueue<std::shared_ptr<int>>* queue = nullptr;
    std::thread::id prober;
    std::atomic<int> wakes{0};
};

// A producer woken again and again without room must still give up once
// its own limit has passed; a time-out started anew on each wake-up would
// outlast the wakes. They come every 20 ms for up to 5 s.
TEST(BoundedBlockingQueueDeadline, TimeOutCountsFromOneDeadlineAcrossWakeUps)
{
    auto log = std::make_shared<WakingLog>();
    store_testing::ScopedPlatformLog scope(log);
    BoundedBlockingQueue<std::shared_ptr<int>> queue(1, "q");
    ASSERT_EQ(queue.Enqueue(std::make_shared<int>(0), 0), 0);
    std::atomic<bool> waiting{true};
    std::atomic<bool> proberDone{false};
    std::thread prober([&] {
        log->prober = std::this_thread::get_id();
        log->queue = &queue;
        for (int round = 0; round < 250 && waiting; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            queue.Enqueue(std::make_shared<int>(round), 0);
        }
        proberDone = true;
    });
    // The first wakes can come before the producer waits; later ones cannot.
    while (log->wakes < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    auto const wakesBefore = log->wakes.load();
    auto const result = queue.Enqueue(std::make_shared<int>(7), 300);
    bool const probing = !proberDone;
    auto const wakesDuring = log->wakes - wakesBefore;
    waiting = false;
    prober.join();
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(probing) << "gave up only after the wake-ups had stopped";
    EXPECT_GT(wakesDuring, 1);
}

TEST(BoundedBlockingQueueSilentLog, NoRecordsAboveDebug)
{
    class QuietLog : public store_testing::RecordingLog {
    public:
        Halvoran::Application::Core::QzLogSeverity GetMaxSeverity() const override
        {
            return Halvoran::Application::Core::QZLS_INFO;
        }
    };
    auto log = std::make_shared<QuietLog>();
    store_testing::ScopedPlatformLog scope(log);
    BoundedBlockingQueue<int> queue(1, "q");
    ASSERT_EQ(queue.Enqueue(1, 0), 0);
    EXPECT_EQ(queue.Enqueue(2, 0), 2);
    queue.Close();
    EXPECT_EQ(queue.Enqueue(3, 0), 1);
    EXPECT_TRUE(log->Records().empty());
}

} // namespace
