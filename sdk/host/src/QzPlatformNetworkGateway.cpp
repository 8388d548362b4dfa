/*
 * Stores the IPv4 and IPv6 gateway lists as QzPlatformNetworkGatewayInfo entries in a privately
 * held NetworkListPair and forwards reads, edits, commit and rollback to it. The configuration
 * pairs the i-th entry of each list with the i-th interface when writing back, so order matters.
 * Copies build a fresh Impl, and a moved-from object has a null impl_.
 */
#include "halvoran/application/core/QzPlatformNetworkGateway.h"

#include "NetworkListPair.h"

namespace Halvoran::Application::Core {

class QzPlatformNetworkGateway::Impl : public Detail::NetworkListPair<QzPlatformNetworkGatewayInfo> {
public:
    using NetworkListPair::NetworkListPair;
};

QzPlatformNetworkGateway::QzPlatformNetworkGateway() : impl_(std::make_unique<Impl>()) {}

QzPlatformNetworkGateway::QzPlatformNetworkGateway(std::vector<QzPlatformNetworkGatewayInfo> const& ipv4, std::vector<QzPlatformNetworkGatewayInfo> const& ipv6)
    : impl_(std::make_unique<Impl>(ipv4, ipv6))
{
}

// Copies the IConfigurable base along with both lists.
QzPlatformNetworkGateway::QzPlatformNetworkGateway(QzPlatformNetworkGateway const& other) : IConfigurable(other), impl_(std::make_unique<Impl>(*other.impl_)) {}

QzPlatformNetworkGateway::QzPlatformNetworkGateway(QzPlatformNetworkGateway&& other) noexcept = default;

// Self-assignment is skipped; otherwise a new Impl copied from other replaces this one, which also
// works on a moved-from object.
QzPlatformNetworkGateway& QzPlatformNetworkGateway::operator=(QzPlatformNetworkGateway const& other)
{
    if (this != &other)
        impl_ = std::make_unique<Impl>(*other.impl_);
    return *this;
}

QzPlatformNetworkGateway& QzPlatformNetworkGateway::operator=(QzPlatformNetworkGateway&& other) noexcept = default;

QzPlatformNetworkGateway::~QzPlatformNetworkGateway() = default;

// Returned by value, so changing the returned vector leaves the stored list alone; use SetIpv4 or
// AddIpv4 instead.
std::vector<QzPlatformNetworkGatewayInfo> QzPlatformNetworkGateway::Ipv4() const { return impl_->m_ipv4.Value(); }
std::vector<QzPlatformNetworkGatewayInfo> QzPlatformNetworkGateway::Ipv6() const { return impl_->m_ipv6.Value(); }
void QzPlatformNetworkGateway::SetIpv4(std::vector<QzPlatformNetworkGatewayInfo> const& values) { impl_->m_ipv4.SetValue(values); }
void QzPlatformNetworkGateway::SetIpv6(std::vector<QzPlatformNetworkGatewayInfo> const& values) { impl_->m_ipv6.SetValue(values); }
void QzPlatformNetworkGateway::AddIpv4(QzPlatformNetworkGatewayInfo const& value) { Impl::Append(impl_->m_ipv4, value); }
void QzPlatformNetworkGateway::AddIpv6(QzPlatformNetworkGatewayInfo const& value) { Impl::Append(impl_->m_ipv6, value); }

bool QzPlatformNetworkGateway::HasChanges() const { return impl_->HasChanges(); }
void QzPlatformNetworkGateway::CommitChanges() { impl_->CommitChanges(); }
void QzPlatformNetworkGateway::RollbackChanges() { impl_->RollbackChanges(); }

bool QzPlatformNetworkGateway::operator==(QzPlatformNetworkGateway const& other) const
{
    return *impl_ == *other.impl_;
}

} // namespace Halvoran::Application::Core
