/*
 * Tests the signal blocker, which adds signals to the calling thread's mask on construction. On
 * Unblock or destruction it restores the whole mask it saved, and it does so only once. SetUp
 * asserts that each test starts with SIGUSR1 and SIGUSR2 unblocked.
 */
#include "qor/system/signal/Block.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

namespace {

using qor::system::signal::Block;

sigset_t CurrentMask()
{
    sigset_t mask;
    // A null new set with SIG_BLOCK only queries the current mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return mask;
}

bool IsBlocked(int number)
{
    sigset_t const mask = CurrentMask();
    return sigismember(&mask, number) == 1;
}

// Restores the thread's mask however a test ends.
class BlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = CurrentMask();
        ASSERT_FALSE(IsBlocked(SIGUSR1));
        ASSERT_FALSE(IsBlocked(SIGUSR2));
    }
    void TearDown() override { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

private:
    sigset_t saved_{};
};

TEST_F(BlockTest, BlocksForItsLifetime)
{
    {
        Block block{SIGUSR1};
        EXPECT_TRUE(block.IsBlocked());
        EXPECT_TRUE(IsBlocked(SIGUSR1));
        EXPECT_FALSE(IsBlocked(SIGUSR2));
    }
    EXPECT_FALSE(IsBlocked(SIGUSR1));
}

TEST_F(BlockTest, DefaultBlocksEverySignalItCan)
{
    {
        // The default constructor blocks every signal it is able to, including SIGTERM and SIGINT.
        Block block;
        EXPECT_TRUE(IsBlocked(SIGUSR1));
        EXPECT_TRUE(IsBlocked(SIGTERM));
        EXPECT_TRUE(IsBlocked(SIGINT));
    }
    EXPECT_FALSE(IsBlocked(SIGTERM));
}

TEST_F(BlockTest, UnblockRestoresOnce)
{
    Block block{SIGUSR1};
    block.Unblock();
    EXPECT_FALSE(block.IsBlocked());
    EXPECT_FALSE(IsBlocked(SIGUSR1));

    // Blocked by someone else after the first unblock: a second unblock leaves it alone.
    sigset_t other;
    sigemptyset(&other);
    sigaddset(&other, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &other, nullptr);
    block.Unblock();
    EXPECT_FALSE(block.IsBlocked());
    EXPECT_TRUE(IsBlocked(SIGUSR1));
}

TEST_F(BlockTest, RestoresTheWholeSavedMask)
{
    Block block{SIGUSR1};
    sigset_t other;
    sigemptyset(&other);
    sigaddset(&other, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &other, nullptr);
    // Unblock restores the mask saved at construction, so SIGUSR2, blocked afterwards, is
    // unblocked as well.
    block.Unblock();
    EXPECT_FALSE(IsBlocked(SIGUSR1));
    EXPECT_FALSE(IsBlocked(SIGUSR2));
}

TEST_F(BlockTest, SignalNumberOutOfRangeLeavesTheMaskUnchanged)
{
    sigset_t const before = CurrentMask();
    try {
        // An invalid number anywhere in the list fails with EINVAL before the mask changes, so
        // SIGUSR1 is not blocked either.
        Block block{SIGUSR1, 100000};
        FAIL() << "no exception";
    } catch (std::system_error const& error) {
        EXPECT_EQ(error.code(), std::error_code(EINVAL, std::system_category()));
    }
    sigset_t const after = CurrentMask();
    // Every signal is compared, not only the two requested.
    for (int number = 1; number < NSIG; ++number)
        EXPECT_EQ(sigismember(&before, number), sigismember(&after, number)) << number;
}

TEST_F(BlockTest, MovedBlockerKeepsTheBlock)
{
    Block first{SIGUSR1};
    Block second(std::move(first));
    // Moving leaves the source without a block, so its Unblock does nothing.
    EXPECT_FALSE(first.IsBlocked());
    EXPECT_TRUE(second.IsBlocked());
    first.Unblock();
    EXPECT_TRUE(IsBlocked(SIGUSR1));
    second = Block{SIGUSR2};
    // The blocker assigned over was unblocked: its saved mask had neither signal.
    EXPECT_FALSE(IsBlocked(SIGUSR1));
}

} // namespace
