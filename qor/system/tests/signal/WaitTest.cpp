/*
 * Tests Wait, which returns the number of the first listed signal delivered and leaves all listed
 * signals blocked afterwards. The fixture saves and restores the thread mask around each test.
 */
#include "qor/system/signal/Wait.h"

#include "qor/system/signal/Block.h"

#include <gtest/gtest.h>

#include <thread>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace {

bool IsBlocked(int number)
{
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, number) == 1;
}

class WaitTest : public ::testing::Test {
protected:
    void SetUp() override { pthread_sigmask(SIG_BLOCK, nullptr, &saved_); }
    void TearDown() override { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

private:
    sigset_t saved_{};
};

TEST_F(WaitTest, ReturnsThePendingSignalAndLeavesBothBlocked)
{
    qor::system::signal::Block block{SIGUSR2};
    // Raised while blocked, so it is already pending when Wait starts and is returned at once.
    ASSERT_EQ(::raise(SIGUSR2), 0);
    EXPECT_EQ(qor::system::signal::Wait({SIGUSR1, SIGUSR2}), SIGUSR2);
    // SIGUSR1 was not blocked beforehand, so Wait itself blocked it.
    EXPECT_TRUE(IsBlocked(SIGUSR1));
    EXPECT_TRUE(IsBlocked(SIGUSR2));
}

TEST_F(WaitTest, WaitsForASignalSentToTheProcess)
{
    // Blocked first, so that the sender thread inherits the mask and the
    // signal stays pending until Wait takes it.
    qor::system::signal::Block block{SIGUSR1};
    std::thread sender([] { ::kill(::getpid(), SIGUSR1); });
    EXPECT_EQ(qor::system::signal::Wait({SIGUSR1, SIGUSR2}), SIGUSR1);
    sender.join();
}

TEST_F(WaitTest, SignalNumberOutOfRangeThrows)
{
    // An out-of-range number throws system_error instead of waiting.
    EXPECT_THROW(qor::system::signal::Wait({100000}), std::system_error);
    EXPECT_FALSE(IsBlocked(SIGUSR1));
}

} // namespace
