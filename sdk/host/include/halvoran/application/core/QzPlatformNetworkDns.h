// QzPlatformNetworkDns: the host's name servers as two transactional lists of
// address texts, IPv4 and IPv6. Nothing is parsed or validated here.
//
// Reads give pending lists, writes change pending lists. Each list has its
// own reader/writer lock and no operation holds both. Copies are independent.
#pragma once

#include <halvoran/application/core/IConfigurable.h>

#include <memory>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

class QzPlatformNetworkDns : public IConfigurable {
public:
    QzPlatformNetworkDns();
    QzPlatformNetworkDns(std::vector<std::string> const& ipv4, std::vector<std::string> const& ipv6);
    QzPlatformNetworkDns(QzPlatformNetworkDns const& other);
    QzPlatformNetworkDns(QzPlatformNetworkDns&& other) noexcept;
    QzPlatformNetworkDns& operator=(QzPlatformNetworkDns const& other);
    QzPlatformNetworkDns& operator=(QzPlatformNetworkDns&& other) noexcept;
    ~QzPlatformNetworkDns() override;

    std::vector<std::string> Ipv4() const;
    std::vector<std::string> Ipv6() const;
    void SetIpv4(std::vector<std::string> const& addresses);
    void SetIpv6(std::vector<std::string> const& addresses);
    void AddIpv4(std::string const& address);
    void AddIpv6(std::string const& address);

    bool HasChanges() const override;
    void CommitChanges() override;
    void RollbackChanges() override;

    // Pending lists only, compared byte for byte and in order.
    bool operator==(QzPlatformNetworkDns const& other) const;
    bool operator!=(QzPlatformNetworkDns const& other) const { return !(*this == other); }

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Halvoran::Application::Core
