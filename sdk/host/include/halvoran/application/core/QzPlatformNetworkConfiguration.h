// QzPlatformNetworkConfiguration: the "network" configuration of the host.
//
// Holds host name, name servers, default gateways and interfaces as pending
// and committed values, read once from the host's network backend when made.
// CommitChangesEx applies each changed group through one backend setter and
// reports one result per group; RebootRequired is raised when a setter asks
// for it; every commit ends with a Refresh that re-reads the interfaces.
//
// Each value guards itself with its own reader/writer lock; the object takes
// no lock of its own. Refresh, CommitChangesEx and Reset replace the
// interface list: references from Interface()/Interfaces() do not survive
// them, and they must not run while other threads use the list.
// Notifications are raised on the committing or refreshing thread.
#pragma once

#include <halvoran/application/core/IPlatformNetworkConfiguration.h>
#include <halvoran/application/core/QzPlatformBaseConfiguration.h>
#include <halvoran/platformconfiguration/INetworkConfiguration.h>

#include <memory>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

class QzPlatformNetworkConfiguration : public QzPlatformBaseConfiguration, public IPlatformNetworkConfiguration {
public:
    // "network"
    static std::string const& Id();

    // Reads the host through a new PlatformConfiguration::NetworkConfiguration.
    static std::shared_ptr<QzPlatformNetworkConfiguration> MakeNetworkConfiguration();
    // Reads the host through `backend`. A PlatformConfiguration::exception in
    // one read (host name; name servers; interfaces and gateways) leaves that
    // group empty; any other exception leaves this function.
    static std::shared_ptr<QzPlatformNetworkConfiguration>
    MakeNetworkConfiguration(std::unique_ptr<PlatformConfiguration::INetworkConfiguration> backend);

    QzPlatformNetworkConfiguration(std::string const& hostname, QzPlatformNetworkDns const& dns,
                                   QzPlatformNetworkGateway const& gateway,
                                   std::vector<QzPlatformNetworkInterface> const& interfaces,
                                   std::unique_ptr<PlatformConfiguration::INetworkConfiguration> backend);
    QzPlatformNetworkConfiguration(std::string const& hostname, QzPlatformNetworkDns const& dns,
                                   QzPlatformNetworkGateway const& gateway,
                                   std::vector<QzPlatformNetworkInterface> const& interfaces);
    QzPlatformNetworkConfiguration(QzPlatformNetworkConfiguration const&) = delete;
    QzPlatformNetworkConfiguration& operator=(QzPlatformNetworkConfiguration const&) = delete;
    ~QzPlatformNetworkConfiguration() override;

    // Re-reads the interfaces (their pending changes are lost) and raises
    // Refreshed. A backend exception leaves the list as it was.
    void Refresh() override;

    std::string Hostname() const override;
    QzPlatformNetworkDns& Dns() override;
    QzPlatformNetworkGateway& Gateway() override;
    QzPlatformNetworkDns const& Dns() const override;
    QzPlatformNetworkGateway const& Gateway() const override;
    std::vector<QzPlatformNetworkInterface>& Interfaces() override;
    std::vector<QzPlatformNetworkInterface> const& Interfaces() const override;
    // std::runtime_error "Invalid interface index" when index >= NumberOfInterfaces().
    QzPlatformNetworkInterface& Interface(std::size_t index) override;
    QzPlatformNetworkInterface const& Interface(std::size_t index) const override;
    std::size_t NumberOfInterfaces() const override;
    void SetHostname(std::string const& hostname) override;

    // Factory defaults: host name "basalt", no name servers, gateways
    // 10.0.0.1 and 10.0.1.1, interface 0 at 10.0.0.140/24 and interface 1
    // at 10.0.1.141/24, then a commit; a commit with failures throws
    // std::runtime_error.
    void Reset() override;

    void CommitChanges() override;
    CommitResult CommitChangesEx() override;
    void RollbackChanges() override;
    bool HasChanges() const override;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// Conversions between the model and the backend's records.
QzPlatformNetworkDns ToQzPlatformNetworkDns(PlatformConfiguration::DNSConfiguration const& dns);
QzPlatformNetworkGateway ToQzPlatformNetworkGateway(std::vector<PlatformConfiguration::NetworkInterface> const& records);
QzPlatformNetworkInterfaceInfo ToQzPlatformNetworkInterfaceInfo(PlatformConfiguration::NetworkInterfaceInfo const& info);
QzPlatformNetworkInterface ToQzPlatformNetworkInterface(PlatformConfiguration::NetworkInterface const& record);
// Records that cannot be converted are left out with a warning in the
// platform log.
std::vector<QzPlatformNetworkInterface>
ToQzPlatformNetworkInterfaces(std::vector<PlatformConfiguration::NetworkInterface> const& records);
// A text that is no address throws boost::system::system_error.
PlatformConfiguration::DNSConfiguration ToPlatformConfigurationDns(QzPlatformNetworkDns const& dns);
PlatformConfiguration::NetworkInterfaceInfo ToPlatformConfigurationNetworkInterfaceInfo(QzPlatformNetworkInterfaceInfo const& info);
std::vector<PlatformConfiguration::NetworkInterface>
ToPlatformConfigurationNetworkInterfaces(QzPlatformNetworkGateway const& gateway,
                                         std::vector<QzPlatformNetworkInterface> const& interfaces);

} // namespace Halvoran::Application::Core
