/*
 * Tests how a QzPlatform starts up from a QzPlatformStartup: the default one registers the time,
 * system and network configurations, and the one built here supplies only a network configuration
 * over fixed interfaces. StartWithNetwork fills in the startup's log factory, certificate-store
 * hook and configuration list, then calls Initialise, and the system ID tests read the result back
 * through GetSystemID. The last test starts a platform over the host itself, with the certificate
 * folders pointed into the test folder.
 */
#include "halvoran/application/core/DefaultPlatformStartup.h"

#include "halvoran/application/core/QzPlatform.h"
#include "halvoran/application/core/QzPlatformNetworkConfiguration.h"
#include "halvoran/application/core/QzPlatformSystemConfiguration.h"
#include "halvoran/application/core/QzPlatformTimeConfiguration.h"
#include "halvoran/application/core/ssl/CertificateStore.h"
#include "halvoran/platformconfiguration/INetworkConfiguration.h"

#include "RecordingLog.h"
#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {
namespace {

namespace fs = std::filesystem;
namespace pc = PlatformConfiguration;
using store_testing::RecordingLog;

class TestPlatform : public QzPlatform {
public:
    TestPlatform() = default;
};

// A network backend that reports the interfaces it is given and changes
// nothing.
class FixedNetworkBackend : public pc::INetworkConfiguration {
public:
    explicit FixedNetworkBackend(std::vector<pc::NetworkInterface> interfaces) : interfaces_(std::move(interfaces)) {}
    std::string GetHostname() const override { return "recorder"; }
    pc::DNSConfiguration GetDNS() const override { return {}; }
    std::vector<pc::NetworkInterface> GetInterfaces() const override { return interfaces_; }
    // Each setter throws, so any attempt by start-up to change the hostname, DNS or interfaces
    // fails the test instead of passing unnoticed.
    bool SetHostname(std::string const&) override { throw std::logic_error("no change expected"); }
    bool SetDNS(pc::DNSConfiguration const&) override { throw std::logic_error("no change expected"); }
    bool SetInterfaces(std::vector<pc::NetworkInterface> const&) override
    {
        throw std::logic_error("no change expected");
    }

private:
    std::vector<pc::NetworkInterface> interfaces_;
};

// Builds an interface whose name doubles as its key; only the MAC differs between calls, and that
// is what the system ID tests compare.
pc::NetworkInterface Interface(std::string const& name, std::string const& mac)
{
    pc::NetworkInterface record;
    record.name = record.key = name;
    record.macAddress = mac;
    record.ipv4.address = pc::IpAddress("10.0.0.2");
    record.ipv4.netmask = pc::IpAddress("255.255.255.0");
    record.mtu = 1500;
    return record;
}

class DefaultPlatformStartupTest : public testing_support::TempDirTest {
protected:
    std::shared_ptr<RecordingLog> log_ = std::make_shared<RecordingLog>();
    // Declared after log_ because members initialise in declaration order, so log_ already holds
    // its RecordingLog when this member is built from it.
    store_testing::ScopedPlatformLog published_{log_};

    // A platform started with only a "network" configuration over `interfaces`.
    void StartWithNetwork(TestPlatform& platform, std::vector<pc::NetworkInterface> interfaces)
    {
        QzPlatformStartup startup;
        // Every log the platform asks for is the fixture's RecordingLog, and the empty certificate
        // hook keeps this start-up away from any certificate folders.
        startup.makeLog = [this](auto) { return log_; };
        startup.initialiseCertificateStore = [] {};
        startup.configurations.push_back(
            {QzPlatformNetworkConfiguration::Id(), [interfaces] {
                 return QzPlatformNetworkConfiguration::MakeNetworkConfiguration(
                     std::make_unique<FixedNetworkBackend>(interfaces));
             }});
        platform.Initialise(nullptr, "cfg", startup);
    }
};

TEST_F(DefaultPlatformStartupTest, RegistersTheHostConfigurationsInOrder)
{
    auto const startup = DefaultPlatformStartup();
    std::vector<std::string> ids;
    for (auto const& configuration : startup.configurations)
        ids.push_back(configuration.id);
    // Registration order is time, system, network; the host start-up test expects
    // SupportedFactoryResetIds in a different order, network, system, time.
    EXPECT_EQ(ids, (std::vector<std::string>{"time", "system", "network"}));
    // The log service and the certificate store are the real ones.
    EXPECT_FALSE(startup.makeLog);
    EXPECT_FALSE(startup.initialiseCertificateStore);
}

TEST_F(DefaultPlatformStartupTest, SystemIdIsTheFirstInterfacesAddress)
{
    TestPlatform platform;
    StartWithNetwork(platform, {Interface("eth0", "00:1A:2B:3C:4D:5E"), Interface("eth1", "00:1A:2B:3C:4D:5F")});
    // eth1's MAC differs from eth0's only in its last digit, so the ID must come from the first
    // interface in the list and not from any other.
    EXPECT_EQ(platform.GetSystemID(), "00:1A:2B:3C:4D:5E");
}

TEST_F(DefaultPlatformStartupTest, SystemIdNeedsAnInterface)
{
    TestPlatform platform;
    StartWithNetwork(platform, {});
    try {
        platform.GetSystemID();
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "QzPlatform::GetSystemID() - Invalid system ID, no interfaces available in config");
    }
}

TEST_F(DefaultPlatformStartupTest, SystemIdNeedsTheNetworkConfiguration)
{
    TestPlatform platform;
    try {
        // Initialise was never called, so no network configuration is registered and the lookup
        // itself throws before any interface is consulted.
        platform.GetSystemID();
        FAIL() << "no exception";
    } catch (QzPlatformConfigurationException const& e) {
        EXPECT_STREQ(e.what(), "Could not locate type in QzPlatform");
    }
}

TEST_F(DefaultPlatformStartupTest, TimeConfigurationByTheProcessPlatform)
{
    // Nothing registered under "time" in this process's platform.
    EXPECT_THROW(DefaultPlatformTimeConfiguration(), QzPlatformConfigurationException);
}

// Start-up over this host: reads its time, system and network settings and
// changes nothing; the certificate folders go to the test's folder.
TEST_F(DefaultPlatformStartupTest, InitialiseOverTheHost)
{
    // The certificate settings are shared by the whole process; the saved copy goes back on both
    // the throwing and the normal path, like a scope guard, so later tests see them unchanged.
    auto const saved = Ssl::GetCertificateStoreSettings();
    Ssl::SetCertificateStoreSettings({(Dir() / "local/").string(), (Dir() / "root/").string(), "true"});
    TestPlatform platform;
    try {
        platform.Initialise(nullptr, "");
    } catch (...) {
        Ssl::SetCertificateStoreSettings(saved);
        throw;
    }
    Ssl::SetCertificateStoreSettings(saved);

    EXPECT_EQ(platform.GetState(), QzPlatform::StateRunning);
    EXPECT_EQ(platform.SupportedFactoryResetIds(), (std::vector<std::string>{"network", "system", "time"}));
    EXPECT_NE(std::dynamic_pointer_cast<QzPlatformTimeConfiguration>(platform.GetConfigurationType("time")), nullptr);
    auto const system =
        std::dynamic_pointer_cast<QzPlatformSystemConfiguration>(platform.GetConfigurationType("system"));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->NvrVersion(), "3.42.1");
    // These folders are checked by relative path although the certificate folders were given under
    // Dir(), so the checks rely on the working directory being the test folder.
    EXPECT_TRUE(fs::is_directory("Logs"));
    EXPECT_TRUE(fs::is_directory("Config"));
    EXPECT_TRUE(fs::is_directory("local"));
    EXPECT_TRUE(fs::is_directory("root"));
}

} // namespace
} // namespace Halvoran::Application::Core
