/*
 * Implements the NvrSettingsTest fixture and RegisterSystemId. A fixed network backend reports a
 * single interface whose MAC address is SYSTEM_ID, and RegisterSystemId installs it into the
 * process-wide QzPlatform once. SetUp builds the encrypted file store after TempDirTest's own
 * setup. Make creates every NVRConfiguration over that store with the same default application
 * data, so it must be called after SetUp.
 */
#include "NvrTesting.h"

#include <halvoran/application/core/AES256XTSEncryptedFileManager.h>
#include <halvoran/application/core/Filesystem.h>
#include <halvoran/application/core/QzPlatform.h>
#include <halvoran/application/core/QzPlatformNetworkConfiguration.h>
#include <halvoran/platformconfiguration/INetworkConfiguration.h>

#include <algorithm>
#include <stdexcept>

namespace nvr_testing {

namespace {

namespace core = Halvoran::Application::Core;
namespace pc = Halvoran::PlatformConfiguration;

// Reports one interface and changes nothing.
class FixedNetworkBackend : public pc::INetworkConfiguration {
public:
    std::string GetHostname() const override { return "recorder"; }
    pc::DNSConfiguration GetDNS() const override { return {}; }
    std::vector<pc::NetworkInterface> GetInterfaces() const override
    {
        pc::NetworkInterface eth0;
        eth0.name = eth0.key = "eth0";
        // The MAC address is what the platform reports as the system identifier.
        eth0.macAddress = SYSTEM_ID;
        eth0.ipv4.address = pc::IpAddress("10.0.0.2");
        eth0.ipv4.netmask = pc::IpAddress("255.255.255.0");
        eth0.mtu = 1500;
        return {eth0};
    }
    // The setters throw, so any attempt by the code under test to change the network fails the
    // test loudly.
    bool SetHostname(std::string const&) override { throw std::logic_error("no change expected"); }
    bool SetDNS(pc::DNSConfiguration const&) override { throw std::logic_error("no change expected"); }
    bool SetInterfaces(std::vector<pc::NetworkInterface> const&) override
    {
        throw std::logic_error("no change expected");
    }
};

} // namespace

void RegisterSystemId()
{
    // A function-local static is initialised once per process, and the C++ standard makes that
    // thread-safe, so later calls from other tests do not add the configuration twice.
    static bool const registered = [] {
        core::QzPlatform::Instance().AddConfigurationType(
            core::QzPlatformNetworkConfiguration::MakeNetworkConfiguration(std::make_unique<FixedNetworkBackend>()),
            core::QzPlatformNetworkConfiguration::Id());
        return true;
    }();
    (void)registered;
}

void NvrSettingsTest::SetUp()
{
    // The base setup runs first so the store is built over the test's temporary folder.
    TempDirTest::SetUp();
    store = std::make_shared<core::AES256XTSEncryptedFileManager>(std::make_shared<core::Filesystem>());
}

std::unique_ptr<Halvoran::Application::NVR::NVRConfiguration> NvrSettingsTest::Make(std::string const& path)
{
    return std::make_unique<Halvoran::Application::NVR::NVRConfiguration>(
        core::DefaultApplicationConfigurationData{"1.0", "nvr", 80, 443, "", ""}, path, store);
}

std::string NvrSettingsTest::CommitUsersSettings(std::string const& path)
{
    auto const user = Make(path);
    // Sets 64 total connections and 8 per stream.
    user->SetRTSPServerConfig({64, 8});
    user->CommitChanges();
    return ReadFile(path);
}

bool NvrSettingsTest::Logged(std::string const& prefix) const
{
    auto const records = log->Records();
    return std::ranges::any_of(records, [&](auto const& record) {
        // rfind(prefix, 0) == 0 is a starts-with test. Only error-level records count.
        return record.first == core::QZLS_ERROR && record.second.rfind(prefix, 0) == 0;
    });
}

} // namespace nvr_testing
