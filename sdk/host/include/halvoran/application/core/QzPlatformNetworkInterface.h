// QzPlatformNetworkInterface: one host interface inside the network
// configuration: identity (key, name, MAC address), link properties
// (connected, MTU, speed, duplex) and IPv4/IPv6 settings, each a
// transactional value.
//
// Reads give pending values, writes change pending values; each value has its
// own reader/writer lock, taken one at a time, so operations over several
// values see no snapshot. Copies are independent.
#pragma once

#include <halvoran/application/core/IConfigurable.h>
#include <halvoran/application/core/QzPlatformNetworkInterfaceInfo.h>

#include <iosfwd>
#include <memory>
#include <string>

namespace Halvoran::Application::Core {

// Outside code cannot use an interface as an IConfigurable; the operations
// are offered as its own.
class QzPlatformNetworkInterface : private IConfigurable {
public:
    QzPlatformNetworkInterface();
    QzPlatformNetworkInterface(bool connected, std::string const& macAddress, std::string const& name, int mtu,
                               int speed, QzPlatformNetworkInterfaceInfo const& ipv4,
                               QzPlatformNetworkInterfaceInfo const& ipv6, std::string const& key,
                               std::string const& duplex);
    QzPlatformNetworkInterface(QzPlatformNetworkInterface const& other);
    QzPlatformNetworkInterface(QzPlatformNetworkInterface&& other) noexcept;
    QzPlatformNetworkInterface& operator=(QzPlatformNetworkInterface const& other);
    QzPlatformNetworkInterface& operator=(QzPlatformNetworkInterface&& other) noexcept;
    ~QzPlatformNetworkInterface() override;

    bool Connected() const;
    std::string MacAddress() const;
    std::string Name() const;
    int Mtu() const;
    int Speed() const;
    std::string Key() const;
    std::string Duplex() const;
    QzPlatformNetworkInterfaceInfo& Ipv4();
    QzPlatformNetworkInterfaceInfo const& Ipv4() const;
    QzPlatformNetworkInterfaceInfo& Ipv6();
    QzPlatformNetworkInterfaceInfo const& Ipv6() const;

    void SetConnected(bool connected);
    void SetMacAddress(std::string const& macAddress);
    void SetName(std::string const& name);
    void SetMtu(int mtu);
    void SetKey(std::string const& key);
    void SetDuplex(std::string const& duplex);

    bool HasChanges() const override;
    void CommitChanges() override;
    // Commits nothing: status AllFailed without results.
    using IConfigurable::CommitChangesEx;
    void RollbackChanges() override;

    // Pending values only.
    bool operator==(QzPlatformNetworkInterface const& other) const;
    bool operator!=(QzPlatformNetworkInterface const& other) const { return !(*this == other); }

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// QzPlatformNetworkInterface{m_connected: 1, m_macAddress: ..., m_name: ...,
// m_mtu: ..., m_speed: ..., m_ipv4: ..., m_ipv6: ..., m_key: ..., m_duplex: ...}
std::ostream& operator<<(std::ostream& stream, QzPlatformNetworkInterface const& networkInterface);

} // namespace Halvoran::Application::Core
