/*
 * Tests the time configuration facade over an ITimeConfiguration backend, along with the date-time
 * setting type it uses. The facade reads the NTP flag and servers, zone, zone list, UTC and local
 * time, and uptime when it is made; its pending settings are NTP servers, NTP flag, zone, UTC time
 * and a DST flag. CommitChangesEx calls the backend setters only for changed settings, reports one
 * named result per call and signals RebootRequired before Refreshed, while Refresh rereads only
 * the clocks. A scripted fake drives the unit tests, and a fixture over a temporary zone tree
 * exercises the real backend.
 */
#include "halvoran/application/core/QzPlatformTimeConfiguration.h"

#include "halvoran/application/core/QzDateTimeParam.h"
#include "halvoran/application/core/QzPlatform.h"
#include "halvoran/platformconfiguration/NotImplemented.h"
#include "halvoran/platformconfiguration/TimeConfiguration.h"

#include "ZoneTree.h"
#include "testing/TempDirTest.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {
namespace {

using boost::posix_time::microseconds;
using boost::posix_time::ptime;
using boost::posix_time::time_duration;
using boost::posix_time::time_from_string;
using PlatformConfiguration::ITimeConfiguration;
using PlatformConfiguration::NotImplemented;

// Fixed reference instant, used as the fake's UTC time and as the base for every offset in the
// tests.
ptime const noon = time_from_string("2024-03-01 12:00:00");

// A backend whose answers the test sets, and which records the setters.
class FakeTimeBackend : public ITimeConfiguration {
public:
    bool IsNTPEnabled() override { return Answer(ntpEnabled); }
    std::vector<std::string> GetNTPServers() override { return Answer(ntpServers); }
    time_duration GetUpTime() override { return Answer(upTime); }
    std::string GetTimezone() override { return Answer(timezone); }
    std::string GetPosixTimezone() override { throw std::logic_error("not asked for"); }
    std::vector<std::string> GetTimezones() override { return Answer(timezones); }
    ptime GetUTCDateTime() override { return Answer(utc); }
    ptime GetLocalDateTime() override { return Answer(local); }
    // Each setter records its name and argument as one string, which is the form the tests compare
    // calls against; NTP servers are recorded only by their count.
    bool SetNTPEnabled(bool enabled) override { return Record("SetNTPEnabled " + std::to_string(enabled)); }
    bool SetNTPServers(std::vector<std::string> servers) override
    {
        return Record("SetNTPServers " + std::to_string(servers.size()));
    }
    bool SetTimezone(std::string zone) override { return Record("SetTimezone " + zone); }
    // to_simple_string prints in the form "2024-Mar-01 14:00:00", which the expected calls and
    // messages use.
    bool SetUTCDateTime(ptime dateTime) override { return Record("SetUTCDateTime " + to_simple_string(dateTime)); }

    bool failReads = false;
    bool ntpEnabled = true;
    std::vector<std::string> ntpServers{"ntp1"};
    time_duration upTime = boost::posix_time::hours(5);
    std::string timezone = "Europe/Berlin";
    std::vector<std::string> timezones{"Europe/Berlin", "UTC"};
    ptime utc = noon;
    // Local time is one hour ahead of UTC, so the two reads can be told apart.
    ptime local = noon + boost::posix_time::hours(1);
    // Setters whose name starts one of these throw; all return rebootAnswer.
    std::vector<std::string> refused;
    // The value every setter returns, which the facade takes as a reboot request.
    bool rebootAnswer = false;
    std::vector<std::string> calls;

private:
    template <typename T>
    T Answer(T const& value)
    {
        if (failReads)
            throw std::runtime_error("no host");
        return value;
    }
    // The call is stored before the refusal check, so refused calls still show up in calls;
    // matching is by prefix, so "Set" refuses every setter and "SetNTP" refuses both NTP setters.
    bool Record(std::string call)
    {
        calls.push_back(call);
        for (auto const& name : refused)
            if (call.starts_with(name))
                throw std::runtime_error(name + " refused");
        return rebootAnswer;
    }
};

// Pairs the raw fake pointer with the facade that owns the fake.
struct Made {
    FakeTimeBackend* backend;
    std::shared_ptr<QzPlatformTimeConfiguration> configuration;
};

// The optional prepare step runs before the facade is built, so settings that affect the first
// reads, such as failReads, take effect at construction.
Made Make(std::function<void(FakeTimeBackend&)> const& prepare = {})
{
    auto backend = std::make_unique<FakeTimeBackend>();
    if (prepare)
        prepare(*backend);
    auto* raw = backend.get();
    return {raw, QzPlatformTimeConfiguration::MakeTimeConfiguration(std::move(backend))};
}

// A date-time setting counts as changed only when pending and committed differ by at least 1000
// microseconds, and a special value always counts.
TEST(QzDateTimeParam, ChangesBelowAMillisecondDoNotCount)
{
    struct Case {
        char const* name;
        ptime committed;
        ptime pending;
        bool changed;
    } const cases[] = {
        {"same", noon, noon, false},
        {"999 us later", noon, noon + microseconds(999), false},
        {"999 us earlier", noon, noon - microseconds(999), false},
        {"1000 us later", noon, noon + microseconds(1000), true},
        {"1000 us earlier", noon, noon - microseconds(1000), true},
        {"committed not-a-date-time", ptime(), noon, true},
        {"both not-a-date-time", ptime(), ptime(), true},
        {"pending infinity", noon, ptime(boost::posix_time::pos_infin), true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor sets the committed value and SetValue sets the pending one.
        QzDateTimeParam param(c.committed);
        param.SetValue(c.pending);
        // For example, 999 microseconds gives false and 1000 gives true, while two not-a-date-time
        // values still count as a change.
        EXPECT_EQ(param.HasChanges(), c.changed);
        // Commit copies pending into committed, so the change flag stays set afterwards only for
        // special pending values such as pos_infin.
        param.CommitChanges();
        // A special value never settles.
        EXPECT_EQ(param.HasChanges(), c.pending.is_special());
    }
}

TEST(QzPlatformTimeConfiguration, ReadsEveryValueOnce)
{
    // Unpacks the fake pointer and the facade from Make.
    auto [backend, configuration] = Make();
    EXPECT_EQ(QzPlatformTimeConfiguration::Id(), "time");
    EXPECT_EQ(configuration->NtpServers(), std::vector<std::string>{"ntp1"});
    EXPECT_EQ(configuration->Timezone(), "Europe/Berlin");
    EXPECT_EQ(configuration->SupportedTimezones(), (std::vector<std::string>{"Europe/Berlin", "UTC"}));
    EXPECT_TRUE(configuration->NtpEnabled());
    // DST is not read from the backend and starts as false.
    EXPECT_FALSE(configuration->DstEnabled());
    EXPECT_EQ(configuration->UtcDateTime(), noon);
    EXPECT_EQ(configuration->LocalDateTime(), noon + boost::posix_time::hours(1));
    EXPECT_EQ(configuration->Uptime(), boost::posix_time::hours(5));
    // Uptime prints as HH:MM:SS, so 5 hours gives "05:00:00", and UTC prints in ISO form with a T
    // separator.
    EXPECT_EQ(configuration->UpTimeString(), "05:00:00");
    EXPECT_EQ(configuration->UtcDateTimeString(), "2024-03-01T12:00:00");
    EXPECT_FALSE(configuration->HasChanges());
}

TEST(QzPlatformTimeConfiguration, FailedReadsKeepTheDefaults)
{
    // Every read throws, so each value keeps its default: empty lists and zone, NTP off,
    // not-a-date-time and zero uptime.
    auto [backend, configuration] = Make([](FakeTimeBackend& b) { b.failReads = true; });
    EXPECT_TRUE(configuration->NtpServers().empty());
    EXPECT_EQ(configuration->Timezone(), "");
    EXPECT_TRUE(configuration->SupportedTimezones().empty());
    EXPECT_FALSE(configuration->NtpEnabled());
    EXPECT_TRUE(configuration->UtcDateTime().is_not_a_date_time());
    // A not-a-date-time value prints as the literal text "not-a-date-time".
    EXPECT_EQ(configuration->UtcDateTimeString(), "not-a-date-time");
    EXPECT_EQ(configuration->Uptime(), time_duration(0, 0, 0));
}

TEST(QzPlatformTimeConfiguration, CommitWithNothingChangedStillRefreshes)
{
    auto [backend, configuration] = Make();
    int refreshed = 0;
    configuration->Refreshed.connect([&] { ++refreshed; });
    // Changing the fake after creation shows that a commit rereads the clock and uptime.
    backend->utc = noon + boost::posix_time::minutes(1);
    backend->upTime = boost::posix_time::hours(6);

    auto const result = configuration->CommitChangesEx();

    EXPECT_EQ(result.status, CommitStatus::Success);
    EXPECT_TRUE(result.results.empty());
    EXPECT_TRUE(backend->calls.empty());
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(configuration->UtcDateTime(), backend->utc);
    EXPECT_EQ(configuration->Uptime(), boost::posix_time::hours(6));
    // The reread UTC becomes the committed value, so nothing is left pending.
    EXPECT_FALSE(configuration->HasChanges());
}

TEST(QzPlatformTimeConfiguration, CommitReportsEverySetting)
{
    struct Case {
        char const* name;
        std::vector<std::string> refused;
        CommitStatus status;
    } const cases[] = {
        {"all succeed", {}, CommitStatus::Success},
        {"some fail", {"SetNTPServers", "SetUTCDateTime"}, CommitStatus::PartialFailure},
        {"all fail", {"Set"}, CommitStatus::AllFailed},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Refused prefixes for this case: none, two of the four setters, or "Set", which matches
        // all four.
        auto [backend, configuration] = Make([&](FakeTimeBackend& b) { b.refused = c.refused; });
        // Four settings are changed, one for each backend setter.
        configuration->SetNtpServers({"a.example", "b.example"});
        configuration->SetNtpEnabled(false);
        configuration->SetTimezone("UTC");
        configuration->SetUtcDateTime(noon + boost::posix_time::hours(2));

        auto const result = configuration->CommitChangesEx();

        EXPECT_EQ(result.status, c.status);
        // The calls appear in this order, and refused calls are still listed because the fake
        // records before it throws.
        EXPECT_EQ(backend->calls, (std::vector<std::string>{"SetNTPServers 2", "SetNTPEnabled 0", "SetTimezone UTC",
                                                            "SetUTCDateTime 2024-Mar-01 14:00:00"}));
        struct Expected {
            char const* name;
            char const* call;
            char const* value;
        } const expected[] = {
            {"ntpServers", "ITimeConfiguration::SetNTPServers", "{a.example,b.example}"},
            {"ntpEnabled", "ITimeConfiguration::SetNTPEnabled", "0"},
            {"timezone", "ITimeConfiguration::SetTimezone", "UTC"},
            {"utcDateTime", "ITimeConfiguration::SetUTCDateTime", "2024-Mar-01 14:00:00"},
        };
        ASSERT_EQ(result.results.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            auto const& e = expected[i];
            auto const& r = result.results[i];
            SCOPED_TRACE(e.name);
            EXPECT_EQ(r.name, e.name);
            // A setting counts as failed when "::" followed by a refused prefix appears in its
            // call name, which mirrors the fake's prefix check.
            bool const failed = std::any_of(c.refused.begin(), c.refused.end(), [&](std::string const& prefix) {
                return std::string(e.call).find("::" + prefix) != std::string::npos;
            });
            if (failed) {
                EXPECT_EQ(r.code, SettingResultCodes::Failure);
                // rfind at position 0 checks only the prefix, since the exception text after
                // "additional info: " is not fixed here.
                EXPECT_EQ(r.message.rfind(std::string("Failed to change configuration via call ") + e.call +
                                              ", trying to set a new value of " + e.value + ", additional info: ",
                                          0),
                          0u)
                    << r.message;
            } else {
                EXPECT_EQ(r.code, SettingResultCodes::Success);
                EXPECT_EQ(r.message, std::string("Successfully changed configuration via call ") + e.call +
                                         " to new value of " + e.value);
            }
        }
    }
}

TEST(QzPlatformTimeConfiguration, RefusedZoneStaysPending)
{
    auto [backend, configuration] = Make([](FakeTimeBackend& b) { b.refused = {"SetTimezone"}; });
    // A refused zone stays pending and readable, and rollback returns to the value read at
    // creation.
    configuration->SetTimezone("Mars/Olympus");
    auto const result = configuration->CommitChangesEx();
    EXPECT_EQ(result.status, CommitStatus::AllFailed);
    EXPECT_TRUE(configuration->HasChanges());
    EXPECT_EQ(configuration->Timezone(), "Mars/Olympus");
    configuration->RollbackChanges();
    EXPECT_EQ(configuration->Timezone(), "Europe/Berlin");
    EXPECT_FALSE(configuration->HasChanges());
}

TEST(QzPlatformTimeConfiguration, FailedDateTimeIsReplacedByTheClock)
{
    auto [backend, configuration] = Make([](FakeTimeBackend& b) { b.refused = {"SetUTCDateTime"}; });
    // The refused UTC time does not stay pending: the clock reread after the commit, noon,
    // replaces it and no change remains.
    configuration->SetUtcDateTime(noon + boost::posix_time::hours(3));
    configuration->CommitChangesEx();
    EXPECT_EQ(configuration->UtcDateTime(), noon);
    EXPECT_FALSE(configuration->HasChanges());
}

TEST(QzPlatformTimeConfiguration, DstFlagStaysPendingUntilRolledBack)
{
    auto [backend, configuration] = Make();
    // Commit does not send the DST flag: it yields no result and the flag stays pending.
    configuration->SetDstEnabled(true);
    EXPECT_TRUE(configuration->HasChanges());
    auto const result = configuration->CommitChangesEx();
    EXPECT_TRUE(result.results.empty());
    EXPECT_TRUE(configuration->HasChanges());
    EXPECT_TRUE(configuration->DstEnabled());
    configuration->RollbackChanges();
    EXPECT_FALSE(configuration->HasChanges());
    EXPECT_FALSE(configuration->DstEnabled());
}

TEST(QzPlatformTimeConfiguration, RebootRequiredComesBeforeRefreshed)
{
    auto [backend, configuration] = Make([](FakeTimeBackend& b) { b.rebootAnswer = true; });
    std::vector<std::string> order;
    configuration->RebootRequired.connect([&] { order.push_back("reboot"); });
    configuration->Refreshed.connect([&] { order.push_back("refreshed"); });
    // Both changed setters return true, yet the order holds a single "reboot", so RebootRequired
    // is emitted once per commit.
    configuration->SetTimezone("UTC");
    configuration->SetNtpEnabled(false);
    // CommitChanges emits the same signals as CommitChangesEx.
    configuration->CommitChanges();
    EXPECT_EQ(order, (std::vector<std::string>{"reboot", "refreshed"}));
}

TEST(QzPlatformTimeConfiguration, RefreshReReadsOnlyTheClocks)
{
    auto [backend, configuration] = Make();
    // The backend's zone changes and reads start failing, so Refresh keeps the old zone while each
    // clock read fails and resets to not-a-date-time or zero.
    backend->timezone = "UTC";
    backend->failReads = true;
    int refreshed = 0;
    configuration->Refreshed.connect([&] { ++refreshed; });
    configuration->Refresh();
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(configuration->Timezone(), "Europe/Berlin");
    EXPECT_TRUE(configuration->UtcDateTime().is_not_a_date_time());
    EXPECT_TRUE(configuration->LocalDateTime().is_not_a_date_time());
    EXPECT_EQ(configuration->Uptime(), time_duration(0, 0, 0));
}

TEST(QzPlatformTimeConfiguration, ResetCommitsTheFactoryDefaults)
{
    // Both NTP setters are refused, so only the zone change can succeed.
    auto [backend, configuration] = Make([](FakeTimeBackend& b) { b.refused = {"SetNTP"}; });
    configuration->SetDstEnabled(true);
    // Reset sends an empty server list, NTP off and the zone UTC, swallows the failures and clears
    // the pending DST flag.
    configuration->Reset();
    // NTP servers and flag fail silently; the zone goes to "UTC".
    EXPECT_EQ(backend->calls,
              (std::vector<std::string>{"SetNTPServers 0", "SetNTPEnabled 0", "SetTimezone UTC"}));
    EXPECT_EQ(configuration->Timezone(), "UTC");
    EXPECT_FALSE(configuration->DstEnabled());

    backend->calls.clear();
    configuration->RollbackChanges();
    // After rollback, Reset again calls the refused NTP setters, whose committed values never
    // changed, but skips the zone, which is already committed as UTC.
    configuration->Reset();
    EXPECT_EQ(backend->calls, (std::vector<std::string>{"SetNTPServers 0", "SetNTPEnabled 0"}));
}

// Server lists print in messages as {}, {one} and {one,two}.
TEST(QzPlatformTimeConfiguration, ListsInMessages)
{
    struct Case {
        std::vector<std::string> servers;
        char const* printed;
    } const cases[] = {{{}, "{}"}, {{"one"}, "{one}"}, {{"one", "two"}, "{one,two}"}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.printed);
        auto [backend, configuration] = Make();
        configuration->SetNtpServers(c.servers);
        auto const result = configuration->CommitChangesEx();
        ASSERT_EQ(result.results.size(), 1u);
        EXPECT_EQ(result.results[0].message,
                  std::string("Successfully changed configuration via call ITimeConfiguration::SetNTPServers to new "
                              "value of ") +
                      c.printed);
    }
}

// The configuration over the real backend and a temporary zone database.
class QzPlatformTimeConfigurationHost : public testing_support::TempDirTest {
protected:
    // Builds a zone tree in the temporary directory with Europe/Berlin as the current zone, and
    // skips the test when the host lacks zone data, reporting what is missing.
    void SetUp() override
    {
        TempDirTest::SetUp();
        tree_ = std::make_unique<host_testing::ZoneTree>(Dir(), "Europe/Berlin");
        if (!tree_->Available())
            GTEST_SKIP() << tree_->Missing();
        // The real backend is given the tree's settings, so it reads and links zones inside the
        // temporary directory.
        configuration_ = QzPlatformTimeConfiguration::MakeTimeConfiguration(
            std::make_unique<PlatformConfiguration::TimeConfiguration>(tree_->Settings()));
    }

    std::unique_ptr<host_testing::ZoneTree> tree_;
    std::shared_ptr<QzPlatformTimeConfiguration> configuration_;
};

TEST_F(QzPlatformTimeConfigurationHost, ChangesTheZone)
{
    EXPECT_EQ(configuration_->Timezone(), "Europe/Berlin");
    // The tree offers five zones and the real clock gives an ordinary time, not a special value.
    EXPECT_EQ(configuration_->SupportedTimezones().size(), 5u);
    EXPECT_FALSE(configuration_->UtcDateTime().is_special());

    configuration_->SetTimezone("Europe/Paris");
    auto result = configuration_->CommitChangesEx();
    EXPECT_EQ(result.status, CommitStatus::Success);
    ASSERT_EQ(result.results.size(), 1u);
    EXPECT_EQ(result.results[0].message,
              "Successfully changed configuration via call ITimeConfiguration::SetTimezone to new value of "
              "Europe/Paris");
    // Success shows on disk: the zone link now points at the Paris zone file.
    EXPECT_EQ(tree_->LinkTarget(), tree_->Zone("Europe/Paris"));

    configuration_->SetNtpServers({"pool.ntp.org"});
    configuration_->SetTimezone("Mars/Olympus");
    result = configuration_->CommitChangesEx();
    // The real backend does not implement the NTP servers setter and rejects the unknown zone, so
    // both results fail and the status is AllFailed.
    EXPECT_EQ(result.status, CommitStatus::AllFailed);
    ASSERT_EQ(result.results.size(), 2u);
    EXPECT_EQ(result.results[0].name, "ntpServers");
    EXPECT_EQ(result.results[0].message,
              "Failed to change configuration via call ITimeConfiguration::SetNTPServers, trying to set a new value "
              "of {pool.ntp.org}, additional info: Function not yet implemented");
    EXPECT_EQ(result.results[1].name, "timezone");
    EXPECT_EQ(result.results[1].code, SettingResultCodes::Failure);
    EXPECT_EQ(result.results[1].message,
              "Failed to change configuration via call ITimeConfiguration::SetTimezone, trying to set a new value of "
              "Mars/Olympus, additional info: timezone Mars/Olympus not found");
    // The failed zone change leaves the link where the last successful commit put it.
    EXPECT_EQ(tree_->LinkTarget(), tree_->Zone("Europe/Paris"));
}

TEST_F(QzPlatformTimeConfigurationHost, ResetGoesToUtc)
{
    // Against the real backend, Reset links the tree's zone to UTC and leaves nothing pending.
    configuration_->Reset();
    EXPECT_EQ(configuration_->Timezone(), "UTC");
    EXPECT_EQ(tree_->LinkTarget(), tree_->Zone("UTC"));
    EXPECT_FALSE(configuration_->HasChanges());
}

} // namespace
} // namespace Halvoran::Application::Core
