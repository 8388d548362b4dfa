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

// A consumer that takes an item and puts one back every 20 ms wakes a
// waiting producer again and again without leaving room for it. The
// producer must still give up once its own limit has passed, while the
// churn goes on; a time-out started anew on each wake-up would outlast it.
TEST_F(BoundedBlockingQueueTest, TimeOutCountsFromOneDeadlineAcrossWakeUps)
{
    Fill();
    std::atomic<bool> stop{false};
    std::atomic<bool> churning{true};
    std::thread churner([&] {
        for (int round = 0; round < 250 && !stop; ++round) { // at most about 5 s
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::shared_ptr<int> item;
            if (queue.TryDequeue(item)) {
                queue.Enqueue(std::move(item), 0);
            }
        }
        churning = false;
    });
    int result = 0;
    bool timedOutWhileChurning = false;
    // A wake-up may hand the producer the freed place: then it tries again.
    while (churning && !timedOutWhileChurning) {
        result = queue.Enqueue(std::make_shared<int>(7), 300);
        timedOutWhileChurning = result == 2 && churning;
        if (result == 0) {
            std::shared_ptr<int> taken;
            queue.TryDequeue(taken);
        }
    }
    stop = true;
    churner.join();
    EXPECT_TRUE(timedOutWhileChurning) << "last result " << result;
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
