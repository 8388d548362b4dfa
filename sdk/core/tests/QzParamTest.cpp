/*
 * Exercises QzParam, which holds a committed copy and a pending copy. SetValue changes the pending
 * copy and Value reads it. HasChanges compares the two copies, CommitChanges copies pending to
 * committed only when HasChanges reports a difference, and RollbackChanges puts the committed copy
 * back. The tests also cover equality, copying, the default CommitChangesEx, special boost time
 * values and record types with their own change tests. Further checks cover reads racing commits,
 * the setting-message wording and independent signals on the base configuration.
 */
#include "halvoran/application/core/QzParam.h"

#include "halvoran/application/core/CommitResult.h"
#include "halvoran/application/core/QzPlatformBaseConfiguration.h"
#include "halvoran/application/core/WebSiteConfiguration.h"
#include "halvoran/modules/rtsp/server/RtspServerConfiguration.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace Halvoran::Application::Core {
namespace {

TEST(QzParam, NewValueHasNoChanges)
{
    QzParam<std::string> value("a");
    EXPECT_FALSE(value.HasChanges());
    value.SetValue("a");
    EXPECT_FALSE(value.HasChanges());
    EXPECT_FALSE(QzParam<int>().HasChanges());
    // A default-constructed int value starts at 0.
    EXPECT_EQ(QzParam<int>().Value(), 0);
}

TEST(QzParam, PendingValueIsSeenAtOnceAndRolledBack)
{
    QzParam<std::string> value("a");
    value.SetValue("b");
    EXPECT_EQ(value.Value(), "b");
    EXPECT_TRUE(value.HasChanges());
    value.RollbackChanges();
    EXPECT_EQ(value.Value(), "a");
    EXPECT_FALSE(value.HasChanges());
}

TEST(QzParam, CommitMakesThePendingValueTheCommittedOne)
{
    QzParam<std::vector<std::string>> value({"x"});
    value.SetValue({"x", "y"});
    value.CommitChanges();
    EXPECT_FALSE(value.HasChanges());
    value.RollbackChanges();
    // A rollback after a commit finds nothing pending, so the new vector remains.
    EXPECT_EQ(value.Value(), (std::vector<std::string>{"x", "y"}));
}

// A value whose change test ignores differences below ten.
class CoarseParam : public QzParam<int> {
public:
    using QzParam<int>::QzParam;

    // Reads both copies under a shared lock from the base's mutex, so it cannot see a copy
    // mid-write.
    bool HasChanges() const override
    {
        boost::shared_lock<boost::shared_mutex> lock(Mutex());
        // For example, committed 100 and pending 105 differ by 5, which is below 10 and so counts
        // as no change.
        return std::abs(Committed() - Pending()) >= 10;
    }
};

TEST(QzParam, CommitAsksTheDerivedChangeTest)
{
    CoarseParam value(100);
    value.SetValue(105);
    // Commit asks the overridden HasChanges, which reports no change for 105. The commit is
    // skipped and rollback returns to 100.
    value.CommitChanges();
    value.RollbackChanges();
    EXPECT_EQ(value.Value(), 100) << "a difference the change test ignores was committed";

    // 120 minus 100 is 20, which is at least 10, so this commit takes effect.
    value.SetValue(120);
    value.CommitChanges();
    value.RollbackChanges();
    EXPECT_EQ(value.Value(), 120);
}

TEST(QzParam, EqualityComparesPendingCopiesOnly)
{
    QzParam<int> a(1);
    QzParam<int> b(2);
    b.SetValue(1);
    // Only the pending copies are compared: both are 1, even though the committed copies are 1 and
    // 2.
    EXPECT_TRUE(a == b);
    b.SetValue(3);
    EXPECT_FALSE(a == b);
}

TEST(QzParam, CopyKeepsBothCopies)
{
    QzParam<int> value(1);
    value.SetValue(2);
    // The copy carries both copies: pending 2 and committed 1, which its own rollback brings back.
    QzParam<int> copy(value);
    EXPECT_EQ(copy.Value(), 2);
    copy.RollbackChanges();
    EXPECT_EQ(copy.Value(), 1);
    EXPECT_EQ(value.Value(), 2);
}

TEST(QzParam, DefaultCommitChangesExCommitsNothing)
{
    QzParam<bool> value(false);
    value.SetValue(true);
    auto const result = value.CommitChangesEx();
    // The default reports AllFailed with no per-item results and leaves the pending value
    // uncommitted.
    EXPECT_EQ(result.status, CommitStatus::AllFailed);
    EXPECT_TRUE(result.results.empty());
    EXPECT_TRUE(value.HasChanges());
}

TEST(QzParam, SpecialTimesCompareByRepresentation)
{
    using namespace boost::posix_time;
    QzParam<ptime> time{ptime(not_a_date_time)};
    // Setting the same special value again must count as no change.
    time.SetValue(not_a_date_time);
    EXPECT_FALSE(time.HasChanges());
    time.SetValue(pos_infin);
    EXPECT_TRUE(time.HasChanges());

    QzParam<time_duration> duration{time_duration(not_a_date_time)};
    EXPECT_FALSE(duration.HasChanges());
    // One microsecond differs from not_a_date_time, so it counts as a change.
    duration.SetValue(microseconds(1));
    EXPECT_TRUE(duration.HasChanges());
}

TEST(QzParam, RecordsUseTheirOwnChangeTest)
{
    using Modules::Rtsp::Server::RtspServerConfiguration;
    QzParam<RtspServerConfiguration> rtsp;
    // A default record allows 128 connections in total and 16 per stream.
    EXPECT_EQ(rtsp.Value().maxTotalConnections, 128);
    EXPECT_EQ(rtsp.Value().maxConnectionsPerStream, 16);
    // Changing either field alone is a change. Restoring the default record is none.
    rtsp.SetValue(RtspServerConfiguration(128, 0));
    EXPECT_TRUE(rtsp.HasChanges());
    rtsp.SetValue(RtspServerConfiguration(-1, 16));
    EXPECT_TRUE(rtsp.HasChanges());
    rtsp.SetValue(RtspServerConfiguration());
    EXPECT_FALSE(rtsp.HasChanges());

    QzParam<WebSiteConfiguration> site;
    EXPECT_FALSE(site.Value().enabled);
    site.SetValue(WebSiteConfiguration{true});
    EXPECT_TRUE(site.HasChanges());
    site.CommitChanges();
    EXPECT_FALSE(site.HasChanges());
}

TEST(QzParam, ReadersSeeWholeValuesWhileWritersCommitAndRollBack)
{
    // Only these two whole strings are ever written, so a reader seeing anything else caught a
    // half-copied value.
    std::string const committed(64, 'a');
    std::string const pending(64, 'b');
    QzParam<std::string> value(committed);
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};

    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            // Readers keep calling Value and HasChanges so that shared-lock reads overlap every
            // kind of write.
            while (!done) {
                auto const seen = value.Value();
                if (seen != committed && seen != pending)
                    ++torn;
                value.HasChanges();
            }
        });
    }
    // Each round tries rollback, commit and commit again, and ends with committed and pending both
    // equal to the 'a' string.
    for (int i = 0; i < 2000; ++i) {
        value.SetValue(pending);
        value.RollbackChanges();
        value.SetValue(pending);
        value.CommitChanges();
        value.SetValue(committed);
        value.CommitChanges();
    }
    done = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(value.Value(), committed);
    EXPECT_FALSE(value.HasChanges());
}

// Booleans print as 1 and 0. An empty extra-info argument leaves out the ", additional info:"
// tail.
TEST(SettingMessages, Wording)
{
    struct Case {
        std::string text;
        std::string expected;
    } const cases[] = {
        {MakeSuccessfulSettingMessage("ISystemConfiguration::SetSSHEnabled", true),
         "Successfully changed configuration via call ISystemConfiguration::SetSSHEnabled to new value of 1"},
        {MakeFailedSettingMessage("ISystemConfiguration::SetSSHEnabled", false, ""),
         "Failed to change configuration via call ISystemConfiguration::SetSSHEnabled, trying to set a new value of 0"},
        {MakeFailedSettingMessage("INetworkConfiguration::SetHostname", std::string("nvr"), "busy"),
         "Failed to change configuration via call INetworkConfiguration::SetHostname, trying to set a new value of "
         "nvr, additional info: busy"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(c.text, c.expected);
    }
}

// The least configuration: signals only.
class NullConfiguration : public QzPlatformBaseConfiguration {
public:
    // Refresh only raises Refreshed, so the counters show which signal fired.
    void Refresh() override { Refreshed(); }
    bool HasChanges() const override { return false; }
    void CommitChanges() override {}
    void RollbackChanges() override {}
    void Reset() override {}
};

TEST(QzPlatformBaseConfiguration, SignalsAreIndependent)
{
    NullConfiguration configuration;
    int refreshed = 0;
    int reboots = 0;
    auto connection = configuration.Refreshed.connect([&] { ++refreshed; });
    configuration.RebootRequired.connect([&] { ++reboots; });

    configuration.Refresh();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(reboots, 0);

    // Disconnecting one slot leaves the other signal's slot connected, so only the reboot count
    // moves.
    connection.disconnect();
    configuration.Refresh();
    configuration.RebootRequired();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(reboots, 1);
}

} // namespace
} // namespace Halvoran::Application::Core
