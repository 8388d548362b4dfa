/*
 * Holds the editable network settings (hostname, DNS, gateways, interfaces) read from an
 * INetworkConfiguration backend and writes changed groups back to it. MakeNetworkConfiguration
 * reads each group, treating a backend exception as an empty group. CommitChangesEx sends each
 * changed group as one backend call, commits only the groups the backend accepted, calls
 * RebootRequired when a step asks for it and then re-reads the interfaces. Reset stages a fixed
 * default set, commits it and turns any failure into an exception.
 */
#include "halvoran/application/core/QzPlatformNetworkConfiguration.h"

#include <halvoran/application/core/QzParam.h>
#include <halvoran/application/core/QzPlatform.h>
#include <halvoran/platformconfiguration/Exception.h>
#include <halvoran/platformconfiguration/NetworkConfiguration.h>

#include <fmt/format.h>

#include <sstream>
#include <stdexcept>

namespace Halvoran::Application::Core {

namespace pc = PlatformConfiguration;

class QzPlatformNetworkConfiguration::Impl {
public:
    Impl(std::string const& hostname, QzPlatformNetworkDns const& dns, QzPlatformNetworkGateway const& gateway,
         std::vector<QzPlatformNetworkInterface> const& interfaces, std::unique_ptr<pc::INetworkConfiguration> backend,
         QzPlatformNetworkConfiguration& owner)
        : hostname(hostname), dns(dns), gateway(gateway), interfaces(interfaces), backend(std::move(backend)),
          owner(owner)
    {
    }

    QzParam<std::string> hostname;
    QzPlatformNetworkDns dns;
    QzPlatformNetworkGateway gateway;
    std::vector<QzPlatformNetworkInterface> interfaces;
    std::unique_ptr<pc::INetworkConfiguration> backend;
    QzPlatformNetworkConfiguration& owner;
};

namespace {

// Renders any value with its stream operator, for the text of result and log messages.
template <typename T>
std::string Printed(T const& value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

bool AnyInterfaceHasChanges(std::vector<QzPlatformNetworkInterface> const& interfaces)
{
    for (auto const& networkInterface : interfaces) {
        if (networkInterface.HasChanges())
            return true;
    }
    return false;
}

// Runs one commit step: calls the setter and records its result. Only the
// backend's own exception family becomes a failed result.
template <typename Setter, typename CommitGroup>
void RunStep(CommitResult& result, int& succeeded, int& failed, bool& reboot, char const* name, char const* call,
             std::string const& value, Setter&& setter, CommitGroup&& commitGroup)
{
    try {
        // The setter runs first; the success entry, reboot flag and group commit follow only if it
        // returns, so a failed step does not commit its group.
        bool const needsReboot = setter();
        result.results.push_back({name, SettingResultCodes::Success, MakeSuccessfulSettingMessage(call, value)});
        reboot = reboot || needsReboot;
        commitGroup();
        ++succeeded;
    } catch (pc::exception const& error) {
        result.results.push_back(
            {name, SettingResultCodes::Failure, MakeFailedSettingMessage(call, value, error.what())});
        ++failed;
    }
}

} // namespace

std::string const& QzPlatformNetworkConfiguration::Id()
{
    static std::string const id = "network";
    return id;
}

std::shared_ptr<QzPlatformNetworkConfiguration> QzPlatformNetworkConfiguration::MakeNetworkConfiguration()
{
    return MakeNetworkConfiguration(std::make_unique<pc::NetworkConfiguration>());
}

std::shared_ptr<QzPlatformNetworkConfiguration>
QzPlatformNetworkConfiguration::MakeNetworkConfiguration(std::unique_ptr<pc::INetworkConfiguration> backend)
{
    std::string hostname;
    QzPlatformNetworkDns dns;
    QzPlatformNetworkGateway gateway;
    std::vector<QzPlatformNetworkInterface> interfaces;

    // Each read is guarded on its own, so a backend failure in one group empties only that group
    // and the others are still read.
    try {
        hostname = backend->GetHostname();
    } catch (pc::exception const&) {
        hostname.clear();
    }
    try {
        auto const read = ToQzPlatformNetworkDns(backend->GetDNS());
        // The read lists are set and then committed on dns, so they enter as its committed values
        // rather than pending edits.
        dns.SetIpv4(read.Ipv4());
        dns.SetIpv6(read.Ipv6());
        dns.CommitChanges();
    } catch (pc::exception const&) {
        dns = QzPlatformNetworkDns();
    }
    try {
        // One GetInterfaces call feeds both gateways and interfaces; a pc::exception from the read
        // or conversions resets both together.
        auto const records = backend->GetInterfaces();
        auto const read = ToQzPlatformNetworkGateway(records);
        gateway.SetIpv4(read.Ipv4());
        gateway.SetIpv6(read.Ipv6());
        gateway.CommitChanges();
        interfaces = ToQzPlatformNetworkInterfaces(records);
    } catch (pc::exception const&) {
        gateway = QzPlatformNetworkGateway();
        interfaces.clear();
    }
    return std::make_shared<QzPlatformNetworkConfiguration>(hostname, dns, gateway, interfaces, std::move(backend));
}

// Impl receives *this as its owner; the backend is moved in and owned by Impl.
QzPlatformNetworkConfiguration::QzPlatformNetworkConfiguration(
    std::string const& hostname, QzPlatformNetworkDns const& dns, QzPlatformNetworkGateway const& gateway,
    std::vector<QzPlatformNetworkInterface> const& interfaces, std::unique_ptr<pc::INetworkConfiguration> backend)
    : impl_(std::make_unique<Impl>(hostname, dns, gateway, interfaces, std::move(backend), *this))
{
}

// Uses pc::NetworkConfiguration as the backend and takes the given values as they are, without
// reading the backend.
QzPlatformNetworkConfiguration::QzPlatformNetworkConfiguration(
    std::string const& hostname, QzPlatformNetworkDns const& dns, QzPlatformNetworkGateway const& gateway,
    std::vector<QzPlatformNetworkInterface> const& interfaces)
    : QzPlatformNetworkConfiguration(hostname, dns, gateway, interfaces, std::make_unique<pc::NetworkConfiguration>())
{
}

QzPlatformNetworkConfiguration::~QzPlatformNetworkConfiguration() = default;

// Re-reads only the interfaces, replacing the whole list and dropping their pending edits;
// hostname, DNS and gateway are untouched. A backend exception propagates and Refreshed is then
// not called.
void QzPlatformNetworkConfiguration::Refresh()
{
    auto const records = impl_->backend->GetInterfaces();
    impl_->interfaces = ToQzPlatformNetworkInterfaces(records);
    Refreshed();
}

std::string QzPlatformNetworkConfiguration::Hostname() const { return impl_->hostname.Value(); }
QzPlatformNetworkDns& QzPlatformNetworkConfiguration::Dns() { return impl_->dns; }
QzPlatformNetworkGateway& QzPlatformNetworkConfiguration::Gateway() { return impl_->gateway; }
QzPlatformNetworkDns const& QzPlatformNetworkConfiguration::Dns() const { return impl_->dns; }
QzPlatformNetworkGateway const& QzPlatformNetworkConfiguration::Gateway() const { return impl_->gateway; }
std::vector<QzPlatformNetworkInterface>& QzPlatformNetworkConfiguration::Interfaces() { return impl_->interfaces; }
std::vector<QzPlatformNetworkInterface> const& QzPlatformNetworkConfiguration::Interfaces() const
{
    return impl_->interfaces;
}

// An index at or past NumberOfInterfaces throws std::runtime_error instead of indexing out of
// range.
QzPlatformNetworkInterface& QzPlatformNetworkConfiguration::Interface(std::size_t index)
{
    if (index >= impl_->interfaces.size())
        throw std::runtime_error("Invalid interface index");
    return impl_->interfaces[index];
}

QzPlatformNetworkInterface const& QzPlatformNetworkConfiguration::Interface(std::size_t index) const
{
    if (index >= impl_->interfaces.size())
        throw std::runtime_error("Invalid interface index");
    return impl_->interfaces[index];
}

std::size_t QzPlatformNetworkConfiguration::NumberOfInterfaces() const { return impl_->interfaces.size(); }

void QzPlatformNetworkConfiguration::SetHostname(std::string const& hostname) { impl_->hostname.SetValue(hostname); }

bool QzPlatformNetworkConfiguration::HasChanges() const
{
    return AnyInterfaceHasChanges(impl_->interfaces) || impl_->hostname.HasChanges() || impl_->dns.HasChanges() ||
           impl_->gateway.HasChanges();
}

// Discards each group's pending edits; the interface list is not re-read, so it keeps its length.
void QzPlatformNetworkConfiguration::RollbackChanges()
{
    impl_->hostname.RollbackChanges();
    impl_->dns.RollbackChanges();
    impl_->gateway.RollbackChanges();
    for (auto& networkInterface : impl_->interfaces)
        networkInterface.RollbackChanges();
}

void QzPlatformNetworkConfiguration::CommitChanges()
{
    // The per-setting results are dropped; callers needing them use CommitChangesEx.
    CommitChangesEx();
}

CommitResult QzPlatformNetworkConfiguration::CommitChangesEx()
{
    auto& impl = *impl_;
    auto& backend = *impl.backend;
    // Status starts as Success and is lowered only after all steps; ValidationFailure is not
    // produced here.
    CommitResult result{CommitStatus::Success, {}};
    int succeeded = 0;
    int failed = 0;
    bool reboot = false;

    if (impl.hostname.HasChanges()) {
        std::string const hostname = impl.hostname.Value();
        RunStep(
            result, succeeded, failed, reboot, "hostname", "INetworkConfiguration::SetHostname", hostname,
            [&] { return backend.SetHostname(hostname); }, [&] { impl.hostname.CommitChanges(); });
    }
    if (impl.dns.HasChanges()) {
        // The backend takes one list with IPv4 entries first, so both families are sent even if
        // only one changed.
        auto const record = ToPlatformConfigurationDns(impl.dns);
        RunStep(
            result, succeeded, failed, reboot, "dns", "INetworkConfiguration::SetDNS", Printed(record),
            [&] { return backend.SetDNS(record); }, [&] { impl.dns.CommitChanges(); });
    }
    // Gateways travel inside the interface records, so a gateway edit resends every interface, and
    // success commits the gateway with all interfaces.
    if (AnyInterfaceHasChanges(impl.interfaces) || impl.gateway.HasChanges()) {
        auto const records = ToPlatformConfigurationNetworkInterfaces(impl.gateway, impl.interfaces);
        RunStep(
            result, succeeded, failed, reboot, "interfaces", "INetworkConfiguration::SetInterfaces", Printed(records),
            [&] { return backend.SetInterfaces(records); },
            [&] {
                for (auto& networkInterface : impl.interfaces)
                    networkInterface.CommitChanges();
                impl.gateway.CommitChanges();
            });
    }

    // Reported once after all steps if any successful step asked for a reboot.
    if (reboot)
        RebootRequired();
    // Runs even when every step failed, replacing the interface list with the backend's current
    // state; an exception here escapes before result is returned.
    Refresh();

    // With no changes, both counters stay 0 and the status is Success; e.g. hostname succeeding
    // and interfaces failing gives PartialFailure.
    if (failed != 0)
        result.status = succeeded == 0 ? CommitStatus::AllFailed : CommitStatus::PartialFailure;
    return result;
}

void QzPlatformNetworkConfiguration::Reset()
{
    auto& impl = *impl_;
    // Defaults are staged through the normal setters, then committed by CommitChangesEx, so the
    // same per-group steps and Refresh apply.
    impl.hostname.SetValue("basalt");
    impl.dns.SetIpv4({});
    impl.dns.SetIpv6({});
    impl.gateway.SetIpv4({QzPlatformNetworkGatewayInfo("10.0.0.1", 0), QzPlatformNetworkGatewayInfo("10.0.1.1", 0)});
    impl.gateway.SetIpv6({});
    // Every interface loses its addresses and DHCP; only the first two then get static IPv4
    // addresses, matching the two default gateways by position.
    for (auto& networkInterface : impl.interfaces) {
        networkInterface.Ipv4().SetAddresses({});
        networkInterface.Ipv4().SetDhcpEnabled(false);
        networkInterface.Ipv6().SetAddresses({});
        networkInterface.Ipv6().SetDhcpEnabled(false);
    }
    if (!impl.interfaces.empty())
        impl.interfaces[0].Ipv4().SetAddresses({QzPlatformNetworkAddress("10.0.0.140", "255.255.255.0")});
    if (impl.interfaces.size() >= 2)
        impl.interfaces[1].Ipv4().SetAddresses({QzPlatformNetworkAddress("10.0.1.141", "255.255.255.0")});

    auto const result = CommitChangesEx();
    switch (result.status) {
    case CommitStatus::Success:
        return;
    case CommitStatus::PartialFailure: {
        // Lists each non-successful setting with its message, e.g. "dns (text), ", leaving a
        // trailing comma and space.
        std::string list;
        for (auto const& setting : result.results) {
            if (setting.code != SettingResultCodes::Success)
                list += fmt::format("{0} ({1}), ", setting.name, setting.message);
        }
        throw std::runtime_error(fmt::format("commit failed for the following network settings: {0}", list));
    }
    case CommitStatus::ValidationFailure:
        throw std::runtime_error("commit failed for all network properties due to a validation failure");
    case CommitStatus::AllFailed:
        throw std::runtime_error("commit failed for all network properties");
    }
}

// Splits one mixed backend list by family, keeping order within each family.
QzPlatformNetworkDns ToQzPlatformNetworkDns(pc::DNSConfiguration const& dns)
{
    QzPlatformNetworkDns result;
    for (auto const& address : dns) {
        if (address.IsV4())
            result.AddIpv4(address.ToString());
        else
            result.AddIpv6(address.ToString());
    }
    return result;
}

// Only IPv4 gateways are read, one per interface record in the same order; the IPv6 gateway list
// stays empty.
QzPlatformNetworkGateway ToQzPlatformNetworkGateway(std::vector<pc::NetworkInterface> const& records)
{
    QzPlatformNetworkGateway result;
    for (auto const& record : records)
        result.AddIpv4(QzPlatformNetworkGatewayInfo(record.ipv4.gateway.ToString(), 0));
    return result;
}

// Gives exactly one address built from the address and netmask text; an IPv6 address or
// non-contiguous netmask throws from QzPlatformNetworkAddress.
QzPlatformNetworkInterfaceInfo ToQzPlatformNetworkInterfaceInfo(pc::NetworkInterfaceInfo const& info)
{
    return QzPlatformNetworkInterfaceInfo(
        info.dhcp, {QzPlatformNetworkAddress(info.address.ToString(), info.netmask.ToString())});
}

QzPlatformNetworkInterface ToQzPlatformNetworkInterface(pc::NetworkInterface const& record)
{
    // Only IPv4 details come from the record; IPv6 is a default-constructed info and speed is 0.
    return QzPlatformNetworkInterface(record.connected, record.macAddress, record.name, record.mtu, 0,
                                      ToQzPlatformNetworkInterfaceInfo(record.ipv4), QzPlatformNetworkInterfaceInfo(),
                                      record.key, "full");
}

std::vector<QzPlatformNetworkInterface> ToQzPlatformNetworkInterfaces(std::vector<pc::NetworkInterface> const& records)
{
    std::vector<QzPlatformNetworkInterface> result;
    result.reserve(records.size());
    for (auto const& record : records) {
        // A record that fails to convert is logged at warning level and skipped, so the result can
        // be shorter than records and later indexes shift.
        try {
            result.push_back(ToQzPlatformNetworkInterface(record));
        } catch (std::exception const& error) {
            auto const log = QzPlatform::Instance().Log();
            if (log->GetMaxSeverity() <= QZLS_WARN)
                log->Write("Discarding invalid network interface (" + Printed(record.ipv4) +
                               "). Reason = " + error.what(),
                           QZLS_WARN);
        }
    }
    return result;
}

pc::DNSConfiguration ToPlatformConfigurationDns(QzPlatformNetworkDns const& dns)
{
    pc::DNSConfiguration result;
    for (auto const& text : dns.Ipv4())
        result.push_back(text);
    for (auto const& text : dns.Ipv6())
        result.push_back(text);
    return result;
}

pc::NetworkInterfaceInfo ToPlatformConfigurationNetworkInterfaceInfo(QzPlatformNetworkInterfaceInfo const& info)
{
    pc::NetworkInterfaceInfo result;
    result.dhcp = info.DhcpEnabled();
    auto const addresses = info.Addresses();
    // Only the first address is sent; with none, the record keeps its default address and netmask.
    if (!addresses.empty()) {
        result.address = pc::IpAddress(addresses.front().Address());
        result.netmask = pc::IpAddress(addresses.front().Netmask());
    }
    return result;
}

std::vector<pc::NetworkInterface>
ToPlatformConfigurationNetworkInterfaces(QzPlatformNetworkGateway const& gateway,
                                         std::vector<QzPlatformNetworkInterface> const& interfaces)
{
    std::vector<pc::NetworkInterface> records;
    records.reserve(interfaces.size());
    for (auto const& networkInterface : interfaces) {
        pc::NetworkInterface record;
        record.name = networkInterface.Name();
        record.key = networkInterface.Key();
        record.macAddress = networkInterface.MacAddress();
        record.ipv4 = ToPlatformConfigurationNetworkInterfaceInfo(networkInterface.Ipv4());
        record.ipv6 = ToPlatformConfigurationNetworkInterfaceInfo(networkInterface.Ipv6());
        record.mtu = networkInterface.Mtu();
        record.connected = networkInterface.Connected();
        records.push_back(std::move(record));
    }
    // Pairs by position: the i-th gateway of each family goes to the i-th record; extra gateways
    // are dropped and extra interfaces keep their default gateway.
    auto const ipv4 = gateway.Ipv4();
    auto const ipv6 = gateway.Ipv6();
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i < ipv4.size())
            records[i].ipv4.gateway = pc::IpAddress(ipv4[i].Address());
        if (i < ipv6.size())
            records[i].ipv6.gateway = pc::IpAddress(ipv6[i].Address());
    }
    return records;
}

} // namespace Halvoran::Application::Core
