/*
 * Drives the network settings object over a fake backend whose state lives in a shared FakeHost,
 * so each test can script answers, inject exceptions and inspect what was written after ownership
 * of the backend passes to the object. Creation reads hostname, name servers and interfaces from
 * the backend, and setters only stage changes. CommitChangesEx applies each staged group, hostname
 * before name servers, and returns one result per applied group with an overall status. It then
 * signals RebootRequired once when any step asks for it and Refreshed after re-reading. Reset
 * commits factory defaults and throws when a group fails.
 */
#include <halvoran/application/core/QzPlatformNetworkConfiguration.h>

#include <halvoran/platformconfiguration/Exception.h>

#include "RecordingLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

using namespace Halvoran::Application::Core;
namespace pc = Halvoran::PlatformConfiguration;

// What the fake host holds and what was asked of it.
struct FakeHost {
    // Starting host values; the DNS list mixes one IPv4 and one IPv6 server, which the object
    // splits into separate lists.
    std::string hostname = "nvr";
    pc::DNSConfiguration dns{pc::IpAddress("10.0.0.2"), pc::IpAddress("fe80::1")};
    std::vector<pc::NetworkInterface> interfaces;

    // Called by the setters before they change anything; may throw.
    std::function<bool()> onSetHostname = [] { return true; };
    // Default answers say whether a step needs a reboot: host name and interfaces do, name servers
    // do not.
    std::function<bool()> onSetDns = [] { return false; };
    std::function<bool()> onSetInterfaces = [] { return true; };
    std::function<void()> onGetHostname = [] {};
    std::function<void()> onGetDns = [] {};

    // calls logs GetInterfaces and the three setters but not the two getters; written holds the
    // last list passed to SetInterfaces.
    std::vector<std::string> calls;
    std::vector<pc::NetworkInterface> written;
};

class FakeBackend : public pc::INetworkConfiguration {
public:
    // Shares the host with the fixture, so the test can still reach it after the configuration
    // takes ownership of this backend.
    explicit FakeBackend(std::shared_ptr<FakeHost> host) : host_(std::move(host)) {}

    std::string GetHostname() const override
    {
        host_->onGetHostname();
        return host_->hostname;
    }
    pc::DNSConfiguration GetDNS() const override
    {
        host_->onGetDns();
        return host_->dns;
    }
    std::vector<pc::NetworkInterface> GetInterfaces() const override
    {
        host_->calls.push_back("GetInterfaces");
        return host_->interfaces;
    }
    bool SetHostname(std::string const& hostname) override
    {
        host_->calls.push_back("SetHostname");
        // The hook runs before the stored value changes, so a throwing hook leaves the host as it
        // was.
        bool const reboot = host_->onSetHostname();
        host_->hostname = hostname;
        return reboot;
    }
    bool SetDNS(pc::DNSConfiguration const& dns) override
    {
        host_->calls.push_back("SetDNS");
        // More than three servers throw std::out_of_range before the hook and before storing; one
        // test relies on this exception escaping CommitChangesEx.
        if (dns.size() > 3)
            throw std::out_of_range("a max of 3 nameservers can be used (see `man resolv.conf` nameserver section)");
        bool const reboot = host_->onSetDns();
        host_->dns = dns;
        return reboot;
    }
    bool SetInterfaces(std::vector<pc::NetworkInterface> const& interfaces) override
    {
        host_->calls.push_back("SetInterfaces");
        bool const reboot = host_->onSetInterfaces();
        // Both fields are set: written shows exactly what one commit sent, while interfaces feeds
        // the refresh that follows.
        host_->written = interfaces;
        host_->interfaces = interfaces;
        return reboot;
    }

private:
    std::shared_ptr<FakeHost> host_;
};

pc::NetworkInterface Record(std::string const& name, std::string const& address, std::string const& gateway)
{
    pc::NetworkInterface record;
    record.name = name;
    record.key = name;
    record.macAddress = "00:1A:2B:3C:4D:5E";
    record.ipv4.address = pc::IpAddress(address);
    record.ipv4.netmask = pc::IpAddress("255.255.255.0");
    record.ipv4.gateway = pc::IpAddress(gateway);
    record.mtu = 1500;
    record.connected = true;
    return record;
}

class QzPlatformNetworkConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host->interfaces = {Record("eth0", "192.168.1.5", "192.168.1.1"), Record("eth1", "10.0.1.7", "0.0.0.0")};
    }

    std::shared_ptr<QzPlatformNetworkConfiguration> Make()
    {
        auto configuration = QzPlatformNetworkConfiguration::MakeNetworkConfiguration(
            std::make_unique<FakeBackend>(host));
        // Counters are connected before any commit, so every signal is counted.
        configuration->RebootRequired.connect([this] { ++reboots; });
        configuration->Refreshed.connect([this] { ++refreshes; });
        // Clears the calls made while the object read the host at creation, so tests see only
        // later ones.
        host->calls.clear();
        return configuration;
    }

    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
    int reboots = 0;
    int refreshes = 0;
};

TEST_F(QzPlatformNetworkConfigurationTest, ReadsTheHostOnce)
{
    auto const configuration = Make();
    EXPECT_EQ(QzPlatformNetworkConfiguration::Id(), "network");
    EXPECT_EQ(configuration->Hostname(), "nvr");
    EXPECT_EQ(configuration->Dns().Ipv4(), std::vector<std::string>{"10.0.0.2"});
    EXPECT_EQ(configuration->Dns().Ipv6(), std::vector<std::string>{"fe80::1"});
    // One gateway entry per record, taken from its IPv4 gateway with metric 0, zero gateway
    // included.
    EXPECT_EQ(configuration->Gateway().Ipv4(),
              (std::vector<QzPlatformNetworkGatewayInfo>{{"192.168.1.1", 0}, {"0.0.0.0", 0}}));
    EXPECT_TRUE(configuration->Gateway().Ipv6().empty());
    ASSERT_EQ(configuration->NumberOfInterfaces(), 2u);
    auto const& eth0 = configuration->Interface(0);
    EXPECT_EQ(eth0.Name(), "eth0");
    EXPECT_EQ(eth0.Key(), "eth0");
    EXPECT_EQ(eth0.MacAddress(), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(eth0.Mtu(), 1500);
    // Speed 0 and duplex "full" appear though Record sets neither; IPv6 info stays
    // default-constructed.
    EXPECT_EQ(eth0.Speed(), 0);
    EXPECT_EQ(eth0.Duplex(), "full");
    EXPECT_TRUE(eth0.Connected());
    EXPECT_EQ(eth0.Ipv4().Addresses(),
              std::vector{QzPlatformNetworkAddress("192.168.1.5", "255.255.255.0")});
    EXPECT_EQ(eth0.Ipv6(), QzPlatformNetworkInterfaceInfo());
    EXPECT_FALSE(configuration->HasChanges());
}

TEST_F(QzPlatformNetworkConfigurationTest, BackendErrorLeavesOnlyThatGroupEmpty)
{
    // A config_error while reading the host name leaves only that value empty; DNS and interfaces
    // are still read.
    host->onGetHostname = [] { throw pc::config_error("unabled to get hostname: "); };
    auto const configuration = Make();
    EXPECT_EQ(configuration->Hostname(), "");
    EXPECT_EQ(configuration->Dns().Ipv4().size(), 1u);
    EXPECT_EQ(configuration->NumberOfInterfaces(), 2u);

    host->onGetHostname = [] {};
    // Any other exception type from a getter escapes MakeNetworkConfiguration.
    host->onGetDns = [] { throw std::runtime_error("Failed to initialize res structure"); };
    EXPECT_THROW(Make(), std::runtime_error);
}

TEST_F(QzPlatformNetworkConfigurationTest, InterfaceIndexIsChecked)
{
    auto const configuration = Make();
    try {
        // Index 2 is one past the last of two interfaces; with no interfaces even index 0 throws.
        configuration->Interface(2);
        FAIL() << "no exception";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ(error.what(), "Invalid interface index");
    }
    host->interfaces.clear();
    EXPECT_THROW(Make()->Interface(0), std::runtime_error);
}

TEST_F(QzPlatformNetworkConfigurationTest, CommitWithoutChangesOnlyRefreshes)
{
    auto const configuration = Make();
    auto const result = configuration->CommitChangesEx();
    EXPECT_EQ(result.status, CommitStatus::Success);
    EXPECT_TRUE(result.results.empty());
    // No setter runs; the only backend call is the refresh re-reading interfaces, matched by the
    // single Refreshed signal.
    EXPECT_EQ(host->calls, std::vector<std::string>{"GetInterfaces"});
    EXPECT_EQ(reboots, 0);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(QzPlatformNetworkConfigurationTest, CommitReportsEachGroup)
{
    auto const configuration = Make();
    configuration->SetHostname("recorder");
    // Setting IPv4 and clearing IPv6 servers stages one DNS change, whose message then shows only
    // the two IPv4 servers.
    configuration->Dns().SetIpv4({"10.0.0.2", "10.0.0.3"});
    configuration->Dns().SetIpv6({});
    auto const result = configuration->CommitChangesEx();

    EXPECT_EQ(result.status, CommitStatus::Success);
    ASSERT_EQ(result.results.size(), 2u);
    EXPECT_EQ(result.results[0].name, "hostname");
    EXPECT_EQ(result.results[0].code, SettingResultCodes::Success);
    EXPECT_EQ(result.results[0].message,
              "Successfully changed configuration via call INetworkConfiguration::SetHostname to new value of recorder");
    EXPECT_EQ(result.results[1].name, "dns");
    EXPECT_EQ(result.results[1].message, "Successfully changed configuration via call INetworkConfiguration::SetDNS "
                                         "to new value of ['10.0.0.2','10.0.0.3']");
    // The host name asks for a reboot, the name servers do not: one notification.
    EXPECT_EQ(reboots, 1);
    EXPECT_EQ(refreshes, 1);
    // Successful groups are no longer pending after the commit.
    EXPECT_FALSE(configuration->HasChanges());
    EXPECT_EQ(host->hostname, "recorder");
}

TEST_F(QzPlatformNetworkConfigurationTest, DnsAloneNeedsNoReboot)
{
    auto const configuration = Make();
    configuration->Dns().AddIpv4("10.0.0.9");
    auto const result = configuration->CommitChangesEx();
    EXPECT_EQ(result.results.size(), 1u);
    // onSetDns returns false, so no RebootRequired is emitted.
    EXPECT_EQ(reboots, 0);
}

TEST_F(QzPlatformNetworkConfigurationTest, FailedStepsBecomeResults)
{
    struct Case {
        char const* name;
        char const* text;
        bool dnsChange;
        CommitStatus status;
        char const* message;
    } const cases[] = {
        {"empty text", "", false, CommitStatus::AllFailed,
         "Failed to change configuration via call INetworkConfiguration::SetHostname, trying to set a new value of x"},
        {"with text", "error setting hostname: Operation not permitted", false, CommitStatus::AllFailed,
         "Failed to change configuration via call INetworkConfiguration::SetHostname, trying to set a new value of "
         "x, additional info: error setting hostname: Operation not permitted"},
        {"other step succeeds", "", true, CommitStatus::PartialFailure,
         "Failed to change configuration via call INetworkConfiguration::SetHostname, trying to set a new value of x"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const text = c.text;
        // A config_error from the setter hook becomes a Failure result; an empty message adds no
        // "additional info" part.
        host->onSetHostname = [text]() -> bool { throw pc::config_error(text); };
        auto const configuration = Make();
        configuration->SetHostname("x");
        if (c.dnsChange)
            configuration->Dns().SetIpv4({});
        auto const result = configuration->CommitChangesEx();
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.results[0].code, SettingResultCodes::Failure);
        EXPECT_EQ(result.results[0].message, c.message);
        // The failed group stays pending.
        EXPECT_TRUE(configuration->HasChanges());
        // The staged host name, not the host's value, is still reported after the failure.
        EXPECT_EQ(configuration->Hostname(), "x");
    }
}

TEST_F(QzPlatformNetworkConfigurationTest, OtherExceptionsLeaveTheCommit)
{
    auto const configuration = Make();
    configuration->SetHostname("recorder");
    // Four servers exceed the fake's limit of three.
    configuration->Dns().SetIpv4({"1.1.1.1", "1.0.0.1", "8.8.8.8", "9.9.9.9"});
    EXPECT_THROW(configuration->CommitChangesEx(), std::out_of_range);
    // The host name step finished before and stays applied; no refresh ran.
    EXPECT_EQ(host->hostname, "recorder");
    EXPECT_EQ(refreshes, 0);
    EXPECT_TRUE(configuration->Dns().HasChanges());
    // Rolling back the name servers is enough to clear all pending changes, so the applied host
    // name is no longer pending.
    configuration->Dns().RollbackChanges();
    EXPECT_FALSE(configuration->HasChanges());
}

TEST_F(QzPlatformNetworkConfigurationTest, InterfacesStepWritesRecordsWithPairedGateways)
{
    auto const configuration = Make();
    // Changing one interface and the gateway lists produces a single interfaces step.
    configuration->Interface(1).Ipv4().SetDhcpEnabled(true);
    configuration->Gateway().SetIpv4({{"192.168.1.254", 5}});
    configuration->Gateway().SetIpv6({{"fe80::1", 0}, {"fe80::2", 0}, {"fe80::3", 0}});
    auto const result = configuration->CommitChangesEx();

    ASSERT_EQ(result.results.size(), 1u);
    EXPECT_EQ(result.results[0].name, "interfaces");
    ASSERT_EQ(host->written.size(), 2u);
    EXPECT_EQ(host->written[0].ipv4.gateway.ToString(), "192.168.1.254");
    EXPECT_EQ(host->written[0].ipv6.gateway.ToString(), "fe80::1");
    EXPECT_EQ(host->written[1].ipv4.gateway.ToString(), "0.0.0.0");
    EXPECT_TRUE(host->written[1].ipv4.dhcp);
    EXPECT_EQ(host->written[0].ipv4.address.ToString(), "192.168.1.5");
    EXPECT_EQ(host->written[0].ipv4.netmask.ToString(), "255.255.255.0");
    // The IPv6 address, never set by Record, prints as 0.0.0.0.
    EXPECT_EQ(host->written[0].ipv6.address.ToString(), "0.0.0.0");
    std::ostringstream printed;
    printed << host->written;
    // The message ends with the written list as printed by its stream operator.
    EXPECT_EQ(result.results[0].message,
              "Successfully changed configuration via call INetworkConfiguration::SetInterfaces to new value of " +
                  printed.str());
    EXPECT_EQ(reboots, 1);
    EXPECT_FALSE(configuration->HasChanges());
}

TEST_F(QzPlatformNetworkConfigurationTest, FailedInterfacesStepLosesInterfaceChangesButKeepsGateways)
{
    host->onSetInterfaces = []() -> bool { throw pc::config_error("no support"); };
    auto const configuration = Make();
    configuration->Interface(0).SetMtu(9000);
    configuration->Gateway().AddIpv4({"10.9.9.9", 0});
    auto const result = configuration->CommitChangesEx();
    EXPECT_EQ(result.status, CommitStatus::AllFailed);
    // A failed interfaces step discards the staged MTU, back to 1500, while the gateway change
    // stays pending.
    EXPECT_EQ(configuration->Interface(0).Mtu(), 1500);
    EXPECT_TRUE(configuration->Gateway().HasChanges());
    EXPECT_TRUE(configuration->HasChanges());
}

TEST_F(QzPlatformNetworkConfigurationTest, ResetWritesFactoryDefaults)
{
    host->interfaces.pop_back();
    auto const configuration = Make();
    configuration->Reset();
    EXPECT_EQ(host->hostname, "basalt");
    EXPECT_EQ(host->dns.size(), 0u);
    ASSERT_EQ(host->written.size(), 1u);
    EXPECT_EQ(host->written[0].ipv4.address.ToString(), "10.0.0.140");
    EXPECT_EQ(host->written[0].ipv4.netmask.ToString(), "255.255.255.0");
    EXPECT_EQ(host->written[0].ipv4.gateway.ToString(), "10.0.0.1");
    EXPECT_FALSE(host->written[0].ipv4.dhcp);
    EXPECT_EQ(configuration->Gateway().Ipv4(),
              (std::vector<QzPlatformNetworkGatewayInfo>{{"10.0.0.1", 0}, {"10.0.1.1", 0}}));
    EXPECT_FALSE(configuration->HasChanges());
}

TEST_F(QzPlatformNetworkConfigurationTest, ResetGivesSecondInterfaceItsAddress)
{
    auto const configuration = Make();
    configuration->Reset();
    // With two interfaces the second default record is written as well.
    ASSERT_EQ(host->written.size(), 2u);
    EXPECT_EQ(host->written[1].ipv4.address.ToString(), "10.0.1.141");
    EXPECT_EQ(host->written[1].ipv4.gateway.ToString(), "10.0.1.1");
}

TEST_F(QzPlatformNetworkConfigurationTest, ResetThrowsWhenTheCommitFails)
{
    host->onSetInterfaces = []() -> bool { throw pc::config_error("refused"); };
    auto configuration = Make();
    try {
        configuration->Reset();
        FAIL() << "no exception";
    } catch (std::runtime_error const& error) {
        std::string const text = error.what();
        // The failure text lists each failed group as name (message) followed by ", "; only its
        // start and end are checked because the middle holds printed records.
        std::string const prefix = "commit failed for the following network settings: interfaces (Failed to change "
                                   "configuration via call INetworkConfiguration::SetInterfaces, trying to set a new "
                                   "value of [eth0 eth0 ";
        std::string const suffix = ", additional info: refused), ";
        EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
        ASSERT_GT(text.size(), suffix.size());
        EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix) << text;
    }

    host->onSetHostname = []() -> bool { throw pc::config_error("refused"); };
    host->onSetDns = []() -> bool { throw pc::config_error("refused"); };
    // A host name other than basalt and the starting name servers make all three groups differ
    // from the defaults, so all three steps run and fail, giving the shorter message.
    host->hostname = "other";
    configuration = Make();
    try {
        configuration->Reset();
        FAIL() << "no exception";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ(error.what(), "commit failed for all network properties");
    }
}

TEST_F(QzPlatformNetworkConfigurationTest, UnconvertibleRecordsAreDroppedWithAWarning)
{
    auto log = std::make_shared<store_testing::RecordingLog>();
    store_testing::ScopedPlatformLog scope(log);
    // An IPv6 address in the IPv4 slot plus an empty netmask makes the record unconvertible.
    auto bad = Record("eth2", "fe80::1", "0.0.0.0");
    bad.ipv4.netmask = pc::IpAddress();
    host->interfaces.push_back(bad);

    auto const configuration = Make();
    EXPECT_EQ(configuration->NumberOfInterfaces(), 2u);
    // The gateway list still has one entry per reported record.
    EXPECT_EQ(configuration->Gateway().Ipv4().size(), 3u);
    auto const records = log->Records();
    // Exactly one warning is logged; only its fixed start is compared because the reason text
    // follows.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, QZLS_WARN);
    EXPECT_EQ(records[0].second.rfind("Discarding invalid network interface (dhcp?0 { {fe80::1},{0.0.0.0},{0.0.0.0} } )"
                                      ". Reason = ",
                                      0),
              0u)
        << records[0].second;
}

} // namespace
