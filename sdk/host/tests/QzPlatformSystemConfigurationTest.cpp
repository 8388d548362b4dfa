/*
 * Tests the system configuration facade over an ISystemConfiguration backend. The facade reads
 * firmware, serial number, NVR version, build reference and SSH state from the backend when it is
 * made, and SSH enabled is its only pending setting. CommitChangesEx calls SetSSHEnabled only when
 * SSH changed, reports one result per call with a fixed message form, commits the value only on
 * success, and emits RebootRequired when the backend asks for it and then Refreshed. A fake
 * backend lets the tests make every read throw, make the setter throw and choose the setter's
 * return value, and it records each setter argument.
 */
#include "halvoran/application/core/QzPlatformSystemConfiguration.h"

#include "halvoran/platformconfiguration/NotImplemented.h"
#include "halvoran/platformconfiguration/SystemConfiguration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {
namespace {

using PlatformConfiguration::ISystemConfiguration;

// Every getter goes through Answer, so failReads makes all reads throw; the setter records its
// argument before it may throw.
class FakeSystemBackend : public ISystemConfiguration {
public:
    // The build reference and NVR version are fixed literals, whereas firmware, serial and SSH
    // come from fields the tests can set.
    std::string GetCiBuildRef() const override { return Answer(std::string("REF")); }
    bool IsSSHEnabled() override { return Answer(ssh); }
    std::string const& GetFirmwareVersion() const override { return Answer(firmware); }
    std::string GetNvrVersion() const override { return Answer(std::string("9.9.9")); }
    std::string const& GetSerialNumber() const override { return Answer(serial); }
    bool SetSSHEnabled(bool enabled) override
    {
        calls.push_back(enabled);
        if (refuse)
            throw std::runtime_error("no ssh here");
        // The returned flag is taken by the facade as a reboot request, as the reboot test shows.
        return rebootAnswer;
    }

    bool failReads = false;
    bool ssh = false;
    std::string firmware = "fw-1";
    std::string serial = "SN1";
    bool refuse = false;
    bool rebootAnswer = false;
    std::vector<bool> calls;

private:
    // Returns the value it is given unless failReads is set, in which case it throws instead.
    template <typename T>
    T const& Answer(T const& value) const
    {
        if (failReads)
            throw std::runtime_error("no host");
        return value;
    }
};

// The host backend's fixed answers: NVR 3.42.1, empty firmware and serial, SSH off, and setters
// that throw NotImplemented.
TEST(SystemConfiguration, ReportsItsConstants)
{
    PlatformConfiguration::SystemConfiguration backend;
    EXPECT_EQ(backend.GetNvrVersion(), "3.42.1");
    EXPECT_EQ(backend.GetFirmwareVersion(), "");
    EXPECT_EQ(backend.GetSerialNumber(), "");
    EXPECT_FALSE(backend.IsSSHEnabled());
    std::string const reference = backend.GetCiBuildRef();
    // The build reference is 60 characters long and contains the NVR version, and characters 15 to
    // 54 must be 40 lowercase hex digits.
    ASSERT_EQ(reference.size(), 60u);
    EXPECT_NE(reference.find("3.42.1"), std::string::npos);
    std::string const commit = reference.substr(15, 40);
    EXPECT_TRUE(std::all_of(commit.begin(), commit.end(), [](char c) { return std::isxdigit(c) && !std::isupper(c); }));
    EXPECT_THROW(backend.SetSSHEnabled(true), PlatformConfiguration::NotImplemented);
    // SetConfig is not implemented either.
    EXPECT_THROW(backend.SetConfig({}, "x"), PlatformConfiguration::NotImplemented);
}

TEST(QzPlatformSystemConfiguration, FreshOverTheHostBackend)
{
    // Called without a backend, the factory uses the host backend, as the constants it reports
    // show; Id is a static name.
    auto configuration = QzPlatformSystemConfiguration::MakeSystemConfiguration();
    EXPECT_EQ(QzPlatformSystemConfiguration::Id(), "system");
    EXPECT_EQ(configuration->FirmwareVersion(), "");
    EXPECT_EQ(configuration->SerialNumber(), "");
    EXPECT_EQ(configuration->NvrVersion(), "3.42.1");
    EXPECT_EQ(configuration->CiBuildRef().size(), 60u);
    EXPECT_FALSE(configuration->IsSshEnabled());
    EXPECT_FALSE(configuration->HasChanges());

    // Setting SSH to its current value, false, is not a change.
    configuration->EnableSsh(false);
    EXPECT_FALSE(configuration->HasChanges());

    configuration->EnableSsh(true);
    // The host setter throws NotImplemented, whose text follows "additional info:" in the message,
    // and the new value prints as 1.
    auto const result = configuration->CommitChangesEx();
    EXPECT_EQ(result.status, CommitStatus::AllFailed);
    ASSERT_EQ(result.results.size(), 1u);
    EXPECT_EQ(result.results[0].name, "sshEnabled");
    EXPECT_EQ(result.results[0].code, SettingResultCodes::Failure);
    EXPECT_EQ(result.results[0].message,
              "Failed to change configuration via call ISystemConfiguration::SetSSHEnabled, trying to set a new value "
              "of 1, additional info: Function not yet implemented");
    // A failed setting stays pending and visible until RollbackChanges.
    EXPECT_TRUE(configuration->IsSshEnabled());
    EXPECT_TRUE(configuration->HasChanges());
    configuration->RollbackChanges();
    EXPECT_FALSE(configuration->HasChanges());
}

TEST(QzPlatformSystemConfiguration, FailedReadsKeepEmptyValues)
{
    auto backend = std::make_unique<FakeSystemBackend>();
    backend->failReads = true;
    // The factory takes ownership of the backend.
    auto configuration = QzPlatformSystemConfiguration::MakeSystemConfiguration(std::move(backend));
    // Each failed read is swallowed and leaves that value empty or false.
    EXPECT_EQ(configuration->CiBuildRef(), "");
    EXPECT_EQ(configuration->FirmwareVersion(), "");
    EXPECT_EQ(configuration->NvrVersion(), "");
    EXPECT_EQ(configuration->SerialNumber(), "");
    EXPECT_FALSE(configuration->IsSshEnabled());
}

TEST(QzPlatformSystemConfiguration, CommitWithoutChangeOnlyRefreshes)
{
    auto backend = std::make_unique<FakeSystemBackend>();
    // Raw pointer kept so the test can inspect the fake after ownership moves; it lives as long as
    // the configuration.
    auto* raw = backend.get();
    auto configuration = QzPlatformSystemConfiguration::MakeSystemConfiguration(std::move(backend));
    EXPECT_EQ(configuration->FirmwareVersion(), "fw-1");
    EXPECT_EQ(configuration->SerialNumber(), "SN1");
    int refreshed = 0;
    int reboot = 0;
    configuration->Refreshed.connect([&] { ++refreshed; });
    configuration->RebootRequired.connect([&] { ++reboot; });
    // With nothing pending, commit makes no backend call and returns Success with no results, yet
    // still emits Refreshed once.
    auto const result = configuration->CommitChangesEx();
    EXPECT_EQ(result.status, CommitStatus::Success);
    EXPECT_TRUE(result.results.empty());
    EXPECT_TRUE(raw->calls.empty());
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(reboot, 0);
}

TEST(QzPlatformSystemConfiguration, AcceptedChangeIsCommittedAndAsksForAReboot)
{
    auto backend = std::make_unique<FakeSystemBackend>();
    backend->rebootAnswer = true;
    auto* raw = backend.get();
    auto configuration = QzPlatformSystemConfiguration::MakeSystemConfiguration(std::move(backend));
    std::vector<std::string> order;
    configuration->RebootRequired.connect([&] { order.push_back("reboot"); });
    configuration->Refreshed.connect([&] { order.push_back("refreshed"); });
    configuration->EnableSsh(true);
    auto const result = configuration->CommitChangesEx();
    EXPECT_EQ(result.status, CommitStatus::Success);
    ASSERT_EQ(result.results.size(), 1u);
    EXPECT_EQ(result.results[0].code, SettingResultCodes::Success);
    EXPECT_EQ(result.results[0].message,
              "Successfully changed configuration via call ISystemConfiguration::SetSSHEnabled to new value of 1");
    EXPECT_EQ(raw->calls, std::vector<bool>{true});
    EXPECT_FALSE(configuration->HasChanges());
    // The backend's true return leads to RebootRequired, which is emitted before Refreshed.
    EXPECT_EQ(order, (std::vector<std::string>{"reboot", "refreshed"}));
}

TEST(QzPlatformSystemConfiguration, ResetAsksForSshOn)
{
    auto backend = std::make_unique<FakeSystemBackend>();
    backend->refuse = true;
    auto* raw = backend.get();
    auto configuration = QzPlatformSystemConfiguration::MakeSystemConfiguration(std::move(backend));
    int refreshed = 0;
    configuration->Refreshed.connect([&] { ++refreshed; });
    // Reset asks the backend for SSH on; the refusal is swallowed and leaves true pending, and
    // Reset emits Refreshed once.
    configuration->Reset();
    EXPECT_EQ(raw->calls, std::vector<bool>{true});
    EXPECT_TRUE(configuration->IsSshEnabled());
    EXPECT_TRUE(configuration->HasChanges());
    // The explicit Refresh brings the count of Refreshed signals to 2.
    configuration->Refresh();
    EXPECT_EQ(refreshed, 2);
}

} // namespace
} // namespace Halvoran::Application::Core
