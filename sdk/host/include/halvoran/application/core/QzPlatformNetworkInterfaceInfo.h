// QzPlatformNetworkInterfaceInfo: the IP settings of one interface for one
// address family: the DHCP flag and the ordered list of static addresses,
// each a transactional value (pending and committed copies).
//
// Reads give pending values, writes change pending values. Any thread may
// call any operation; each setting has its own reader/writer lock and no
// operation holds both, so an operation over both settings sees no snapshot.
// Copies are independent (each gets its own values and locks).
#pragma once

#include <halvoran/application/core/IConfigurable.h>
#include <halvoran/application/core/QzPlatformNetworkAddress.h>

#include <iosfwd>
#include <memory>
#include <vector>

namespace Halvoran::Application::Core {

class QzPlatformNetworkInterfaceInfo : public IConfigurable {
public:
    QzPlatformNetworkInterfaceInfo();
    QzPlatformNetworkInterfaceInfo(bool dhcpEnabled, std::vector<QzPlatformNetworkAddress> const& addresses);
    QzPlatformNetworkInterfaceInfo(QzPlatformNetworkInterfaceInfo const& other);
    QzPlatformNetworkInterfaceInfo(QzPlatformNetworkInterfaceInfo&& other) noexcept;
    QzPlatformNetworkInterfaceInfo& operator=(QzPlatformNetworkInterfaceInfo const& other);
    QzPlatformNetworkInterfaceInfo& operator=(QzPlatformNetworkInterfaceInfo&& other) noexcept;
    ~QzPlatformNetworkInterfaceInfo() override;

    bool DhcpEnabled() const;
    void SetDhcpEnabled(bool enabled);
    std::vector<QzPlatformNetworkAddress> Addresses() const;
    void SetAddresses(std::vector<QzPlatformNetworkAddress> const& addresses);
    // Appends without any check.
    void AddAddress(QzPlatformNetworkAddress const& address);

    bool HasChanges() const override;
    void CommitChanges() override;
    void RollbackChanges() override;

    // Pending values only.
    bool operator==(QzPlatformNetworkInterfaceInfo const& other) const;
    bool operator!=(QzPlatformNetworkInterfaceInfo const& other) const { return !(*this == other); }

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// QzPlatformNetworkInterfaceInfo{m_dhcpEnabled: 0, m_addresses: {a,b}}
std::ostream& operator<<(std::ostream& stream, QzPlatformNetworkInterfaceInfo const& info);

} // namespace Halvoran::Application::Core
