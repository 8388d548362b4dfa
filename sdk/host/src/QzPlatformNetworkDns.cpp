/*
 * Stores the IPv4 and IPv6 name-server lists as text in a privately held NetworkListPair and
 * forwards reads, edits, commit and rollback to it. Copies build a fresh Impl from the other
 * object's, so a copy never shares lists with its source. A moved-from object has a null impl_ and
 * may only be assigned to or destroyed.
 */
#include "halvoran/application/core/QzPlatformNetworkDns.h"

#include "NetworkListPair.h"

namespace Halvoran::Application::Core {

class QzPlatformNetworkDns::Impl : public Detail::NetworkListPair<std::string> {
public:
    using NetworkListPair::NetworkListPair;
};

QzPlatformNetworkDns::QzPlatformNetworkDns() : impl_(std::make_unique<Impl>()) {}

QzPlatformNetworkDns::QzPlatformNetworkDns(std::vector<std::string> const& ipv4, std::vector<std::string> const& ipv6)
    : impl_(std::make_unique<Impl>(ipv4, ipv6))
{
}

// Copies the IConfigurable base as well as both lists.
QzPlatformNetworkDns::QzPlatformNetworkDns(QzPlatformNetworkDns const& other) : IConfigurable(other), impl_(std::make_unique<Impl>(*other.impl_)) {}

QzPlatformNetworkDns::QzPlatformNetworkDns(QzPlatformNetworkDns&& other) noexcept = default;

// Self-assignment is skipped so the lists are not rebuilt from themselves; otherwise only impl_ is
// replaced.
QzPlatformNetworkDns& QzPlatformNetworkDns::operator=(QzPlatformNetworkDns const& other)
{
    if (this != &other)
        impl_ = std::make_unique<Impl>(*other.impl_);
    return *this;
}

QzPlatformNetworkDns& QzPlatformNetworkDns::operator=(QzPlatformNetworkDns&& other) noexcept = default;

QzPlatformNetworkDns::~QzPlatformNetworkDns() = default;

std::vector<std::string> QzPlatformNetworkDns::Ipv4() const { return impl_->m_ipv4.Value(); }
std::vector<std::string> QzPlatformNetworkDns::Ipv6() const { return impl_->m_ipv6.Value(); }
void QzPlatformNetworkDns::SetIpv4(std::vector<std::string> const& values) { impl_->m_ipv4.SetValue(values); }
void QzPlatformNetworkDns::SetIpv6(std::vector<std::string> const& values) { impl_->m_ipv6.SetValue(values); }
// Adds one address to the end of the list; the text is stored as given.
void QzPlatformNetworkDns::AddIpv4(std::string const& value) { Impl::Append(impl_->m_ipv4, value); }
void QzPlatformNetworkDns::AddIpv6(std::string const& value) { Impl::Append(impl_->m_ipv6, value); }

bool QzPlatformNetworkDns::HasChanges() const { return impl_->HasChanges(); }
void QzPlatformNetworkDns::CommitChanges() { impl_->CommitChanges(); }
void QzPlatformNetworkDns::RollbackChanges() { impl_->RollbackChanges(); }

bool QzPlatformNetworkDns::operator==(QzPlatformNetworkDns const& other) const
{
    return *impl_ == *other.impl_;
}

} // namespace Halvoran::Application::Core
