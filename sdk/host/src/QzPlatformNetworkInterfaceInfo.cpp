/*
 * Holds one network interface's DHCP flag and address list as two QzParam values behind a private
 * Impl, so edits can be staged and later committed or rolled back together. The setters, including
 * AddAddress, change values only through SetValue. HasChanges, CommitChanges and RollbackChanges
 * forward to both parameters. Copying builds a separate Impl, so a copy shares no state with its
 * source, while moving hands over the Impl pointer. Equality and stream output read through the
 * public getters.
 */
#include "halvoran/application/core/QzPlatformNetworkInterfaceInfo.h"

#include <halvoran/application/core/QzParam.h>

#include <ostream>

namespace Halvoran::Application::Core {

class QzPlatformNetworkInterfaceInfo::Impl {
public:
    Impl() = default;
    Impl(bool dhcpEnabled, std::vector<QzPlatformNetworkAddress> const& addresses)
        : m_dhcpEnabled(dhcpEnabled), m_addresses(addresses)
    {
    }

    QzParam<bool> m_dhcpEnabled;
    QzParam<std::vector<QzPlatformNetworkAddress>> m_addresses;
};

QzPlatformNetworkInterfaceInfo::QzPlatformNetworkInterfaceInfo() : impl_(std::make_unique<Impl>()) {}

QzPlatformNetworkInterfaceInfo::QzPlatformNetworkInterfaceInfo(bool dhcpEnabled,
                                                               std::vector<QzPlatformNetworkAddress> const& addresses)
    : impl_(std::make_unique<Impl>(dhcpEnabled, addresses))
{
}

// Deep-copies the other object's Impl, so later edits to either object never show in the other.
QzPlatformNetworkInterfaceInfo::QzPlatformNetworkInterfaceInfo(QzPlatformNetworkInterfaceInfo const& other)
    : IConfigurable(other), impl_(std::make_unique<Impl>(*other.impl_))
{
}

// The moved-from object is left with a null impl_, so it may only be assigned to or destroyed; any
// getter or setter on it dereferences null.
QzPlatformNetworkInterfaceInfo::QzPlatformNetworkInterfaceInfo(QzPlatformNetworkInterfaceInfo&& other) noexcept =
    default;

QzPlatformNetworkInterfaceInfo& QzPlatformNetworkInterfaceInfo::operator=(QzPlatformNetworkInterfaceInfo const& other)
{
    // On self-assignment the existing Impl is kept as it is, with no new Impl built.
    if (this != &other)
        impl_ = std::make_unique<Impl>(*other.impl_);
    return *this;
}

QzPlatformNetworkInterfaceInfo&
QzPlatformNetworkInterfaceInfo::operator=(QzPlatformNetworkInterfaceInfo&& other) noexcept = default;

QzPlatformNetworkInterfaceInfo::~QzPlatformNetworkInterfaceInfo() = default;

bool QzPlatformNetworkInterfaceInfo::DhcpEnabled() const
{
    return impl_->m_dhcpEnabled.Value();
}

void QzPlatformNetworkInterfaceInfo::SetDhcpEnabled(bool enabled)
{
    impl_->m_dhcpEnabled.SetValue(enabled);
}

std::vector<QzPlatformNetworkAddress> QzPlatformNetworkInterfaceInfo::Addresses() const
{
    return impl_->m_addresses.Value();
}

void QzPlatformNetworkInterfaceInfo::SetAddresses(std::vector<QzPlatformNetworkAddress> const& addresses)
{
    impl_->m_addresses.SetValue(addresses);
}

void QzPlatformNetworkInterfaceInfo::AddAddress(QzPlatformNetworkAddress const& address)
{
    // Copies the whole list, appends to the copy and stores it back through SetValue, so the
    // appended address goes through the same change tracking as SetAddresses.
    auto addresses = impl_->m_addresses.Value();
    addresses.push_back(address);
    impl_->m_addresses.SetValue(addresses);
}

bool QzPlatformNetworkInterfaceInfo::HasChanges() const
{
    return impl_->m_dhcpEnabled.HasChanges() || impl_->m_addresses.HasChanges();
}

void QzPlatformNetworkInterfaceInfo::CommitChanges()
{
    impl_->m_dhcpEnabled.CommitChanges();
    impl_->m_addresses.CommitChanges();
}

void QzPlatformNetworkInterfaceInfo::RollbackChanges()
{
    impl_->m_dhcpEnabled.RollbackChanges();
    impl_->m_addresses.RollbackChanges();
}

bool QzPlatformNetworkInterfaceInfo::operator==(QzPlatformNetworkInterfaceInfo const& other) const
{
    // Compares only the values the getters return; change-tracking state is not part of equality.
    if (DhcpEnabled() != other.DhcpEnabled())
        return false;
    return Addresses() == other.Addresses();
}

std::ostream& operator<<(std::ostream& stream, QzPlatformNetworkInterfaceInfo const& info)
{
    // Prints the flag as 1 or 0. For example, DHCP on with addresses a and b gives
    // "QzPlatformNetworkInterfaceInfo{m_dhcpEnabled: 1, m_addresses: {a,b}}".
    stream << "QzPlatformNetworkInterfaceInfo{" << "m_dhcpEnabled: " << info.DhcpEnabled() << ", m_addresses: " << '{';
    // Starts empty so the first address gets no leading comma; an empty list prints as "{}".
    char const* separator = "";
    for (auto const& address : info.Addresses()) {
        stream << separator << address;
        separator = ",";
    }
    return stream << '}' << '}';
}

} // namespace Halvoran::Application::Core
