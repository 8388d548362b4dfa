/*
 * Describes one network interface as a set of tracked values (link state, MAC address, name, MTU,
 * speed, key, duplex) plus separate IPv4 and IPv6 address settings. HasChanges, CommitChanges and
 * RollbackChanges fan out to all of these members, so the interface acts as one unit for staged
 * edits. The address settings are handed out by reference for editing in place, while the scalar
 * values are read by copy and, apart from speed, changed through setters. Copies get their own
 * Impl, and a moved-from object holds a null impl_.
 */
#include "halvoran/application/core/QzPlatformNetworkInterface.h"

#include <halvoran/application/core/QzParam.h>

#include <ostream>

namespace Halvoran::Application::Core {

// Each scalar sits in its own QzParam, and the two address settings track their own changes.
class QzPlatformNetworkInterface::Impl {
public:
    Impl() = default;
    Impl(bool connected, std::string const& macAddress, std::string const& name, int mtu, int speed,
         QzPlatformNetworkInterfaceInfo const& ipv4, QzPlatformNetworkInterfaceInfo const& ipv6,
         std::string const& key, std::string const& duplex)
        : m_connected(connected), m_macAddress(macAddress), m_name(name), m_mtu(mtu), m_speed(speed), m_ipv4(ipv4),
          m_ipv6(ipv6), m_key(key), m_duplex(duplex)
    {
    }

    // With the default constructor, m_connected, m_mtu and m_speed start at false, 0 and 0.
    QzParam<bool> m_connected{false};
    QzParam<std::string> m_macAddress;
    QzParam<std::string> m_name;
    QzParam<int> m_mtu{0};
    QzParam<int> m_speed{0};
    QzPlatformNetworkInterfaceInfo m_ipv4;
    QzPlatformNetworkInterfaceInfo m_ipv6;
    QzParam<std::string> m_key;
    QzParam<std::string> m_duplex;
};

QzPlatformNetworkInterface::QzPlatformNetworkInterface() : impl_(std::make_unique<Impl>()) {}

QzPlatformNetworkInterface::QzPlatformNetworkInterface(bool connected, std::string const& macAddress,
                                                       std::string const& name, int mtu, int speed,
                                                       QzPlatformNetworkInterfaceInfo const& ipv4,
                                                       QzPlatformNetworkInterfaceInfo const& ipv6,
                                                       std::string const& key, std::string const& duplex)
    : impl_(std::make_unique<Impl>(connected, macAddress, name, mtu, speed, ipv4, ipv6, key, duplex))
{
}

// Copies the IConfigurable base and every member, including both address settings.
QzPlatformNetworkInterface::QzPlatformNetworkInterface(QzPlatformNetworkInterface const& other)
    : IConfigurable(other), impl_(std::make_unique<Impl>(*other.impl_))
{
}

QzPlatformNetworkInterface::QzPlatformNetworkInterface(QzPlatformNetworkInterface&& other) noexcept = default;

// Self-assignment is skipped; otherwise a fresh Impl copied from other replaces this one, which
// also works on a moved-from object.
QzPlatformNetworkInterface& QzPlatformNetworkInterface::operator=(QzPlatformNetworkInterface const& other)
{
    if (this != &other)
        impl_ = std::make_unique<Impl>(*other.impl_);
    return *this;
}

QzPlatformNetworkInterface& QzPlatformNetworkInterface::operator=(QzPlatformNetworkInterface&& other) noexcept =
    default;

QzPlatformNetworkInterface::~QzPlatformNetworkInterface() = default;

bool QzPlatformNetworkInterface::Connected() const { return impl_->m_connected.Value(); }
std::string QzPlatformNetworkInterface::MacAddress() const { return impl_->m_macAddress.Value(); }
std::string QzPlatformNetworkInterface::Name() const { return impl_->m_name.Value(); }
int QzPlatformNetworkInterface::Mtu() const { return impl_->m_mtu.Value(); }
int QzPlatformNetworkInterface::Speed() const { return impl_->m_speed.Value(); }
std::string QzPlatformNetworkInterface::Key() const { return impl_->m_key.Value(); }
std::string QzPlatformNetworkInterface::Duplex() const { return impl_->m_duplex.Value(); }
// Non-const access returns the stored info itself, so edits made through it, as Reset does, change
// this interface directly.
QzPlatformNetworkInterfaceInfo& QzPlatformNetworkInterface::Ipv4() { return impl_->m_ipv4; }
QzPlatformNetworkInterfaceInfo const& QzPlatformNetworkInterface::Ipv4() const { return impl_->m_ipv4; }
QzPlatformNetworkInterfaceInfo& QzPlatformNetworkInterface::Ipv6() { return impl_->m_ipv6; }
QzPlatformNetworkInterfaceInfo const& QzPlatformNetworkInterface::Ipv6() const { return impl_->m_ipv6; }

// Setters store the value as given through SetValue; there is no setter for speed.
void QzPlatformNetworkInterface::SetConnected(bool connected) { impl_->m_connected.SetValue(connected); }
void QzPlatformNetworkInterface::SetMacAddress(std::string const& macAddress) { impl_->m_macAddress.SetValue(macAddress); }
void QzPlatformNetworkInterface::SetName(std::string const& name) { impl_->m_name.SetValue(name); }
void QzPlatformNetworkInterface::SetMtu(int mtu) { impl_->m_mtu.SetValue(mtu); }
void QzPlatformNetworkInterface::SetKey(std::string const& key) { impl_->m_key.SetValue(key); }
void QzPlatformNetworkInterface::SetDuplex(std::string const& duplex) { impl_->m_duplex.SetValue(duplex); }

// True if any member reports a change, checked in member order and stopping at the first.
bool QzPlatformNetworkInterface::HasChanges() const
{
    auto const& i = *impl_;
    return i.m_connected.HasChanges() || i.m_macAddress.HasChanges() || i.m_name.HasChanges() ||
           i.m_mtu.HasChanges() || i.m_speed.HasChanges() || i.m_ipv4.HasChanges() || i.m_ipv6.HasChanges() ||
           i.m_key.HasChanges() || i.m_duplex.HasChanges();
}

void QzPlatformNetworkInterface::CommitChanges()
{
    auto& i = *impl_;
    i.m_connected.CommitChanges();
    i.m_macAddress.CommitChanges();
    i.m_name.CommitChanges();
    i.m_mtu.CommitChanges();
    i.m_speed.CommitChanges();
    i.m_ipv4.CommitChanges();
    i.m_ipv6.CommitChanges();
    i.m_key.CommitChanges();
    i.m_duplex.CommitChanges();
}

// Rolls back every member in the same order as CommitChanges, including both address settings.
void QzPlatformNetworkInterface::RollbackChanges()
{
    auto& i = *impl_;
    i.m_connected.RollbackChanges();
    i.m_macAddress.RollbackChanges();
    i.m_name.RollbackChanges();
    i.m_mtu.RollbackChanges();
    i.m_speed.RollbackChanges();
    i.m_ipv4.RollbackChanges();
    i.m_ipv6.RollbackChanges();
    i.m_key.RollbackChanges();
    i.m_duplex.RollbackChanges();
}

// Compares the current values of all nine members through the accessors; the address settings use
// their own equality.
bool QzPlatformNetworkInterface::operator==(QzPlatformNetworkInterface const& other) const
{
    return Connected() == other.Connected() && MacAddress() == other.MacAddress() && Name() == other.Name() &&
           Mtu() == other.Mtu() && Speed() == other.Speed() && Ipv4() == other.Ipv4() && Ipv6() == other.Ipv6() &&
           Key() == other.Key() && Duplex() == other.Duplex();
}

// Prints every member on one line with m_-prefixed labels and connected as 1 or 0; address
// settings use their own stream operators.
std::ostream& operator<<(std::ostream& stream, QzPlatformNetworkInterface const& networkInterface)
{
    return stream << "QzPlatformNetworkInterface{" << "m_connected: " << (networkInterface.Connected() ? 1 : 0)
                  << ", m_macAddress: " << networkInterface.MacAddress() << ", m_name: " << networkInterface.Name()
                  << ", m_mtu: " << networkInterface.Mtu() << ", m_speed: " << networkInterface.Speed()
                  << ", m_ipv4: " << networkInterface.Ipv4() << ", m_ipv6: " << networkInterface.Ipv6()
                  << ", m_key: " << networkInterface.Key() << ", m_duplex: " << networkInterface.Duplex() << '}';
}

} // namespace Halvoran::Application::Core
