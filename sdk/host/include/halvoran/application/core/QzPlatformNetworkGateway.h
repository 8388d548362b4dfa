// QzPlatformNetworkGateway: the host's default gateways as two transactional
// lists, IPv4 and IPv6, of QzPlatformNetworkGatewayInfo (address text and
// route metric). The i-th gateway of a list belongs to the i-th interface of
// the network configuration. Nothing is parsed or validated here.
//
// Reads give pending lists, writes change pending lists. Each list has its
// own reader/writer lock and no operation holds both. Copies are independent.
// QzPlatformNetworkGatewayInfo is a plain value without a lock.
#pragma once

#include <halvoran/application/core/IConfigurable.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

class QzPlatformNetworkGatewayInfo {
public:
    QzPlatformNetworkGatewayInfo() = default;
    QzPlatformNetworkGatewayInfo(std::string address, std::int32_t metric)
        : m_address(std::move(address)), m_metric(metric)
    {
    }

    std::string const& Address() const { return m_address; }
    std::int32_t Metric() const { return m_metric; }
    void SetAddress(std::string const& address) { m_address = address; }
    void SetMetric(std::int32_t metric) { m_metric = metric; }

    // Address texts byte for byte, then metrics.
    bool operator==(QzPlatformNetworkGatewayInfo const& other) const = default;

private:
    std::string m_address;
    std::int32_t m_metric = 0;
};

class QzPlatformNetworkGateway : public IConfigurable {
public:
    QzPlatformNetworkGateway();
    QzPlatformNetworkGateway(std::vector<QzPlatformNetworkGatewayInfo> const& ipv4,
                             std::vector<QzPlatformNetworkGatewayInfo> const& ipv6);
    QzPlatformNetworkGateway(QzPlatformNetworkGateway const& other);
    QzPlatformNetworkGateway(QzPlatformNetworkGateway&& other) noexcept;
    QzPlatformNetworkGateway& operator=(QzPlatformNetworkGateway const& other);
    QzPlatformNetworkGateway& operator=(QzPlatformNetworkGateway&& other) noexcept;
    ~QzPlatformNetworkGateway() override;

    std::vector<QzPlatformNetworkGatewayInfo> Ipv4() const;
    std::vector<QzPlatformNetworkGatewayInfo> Ipv6() const;
    void SetIpv4(std::vector<QzPlatformNetworkGatewayInfo> const& gateways);
    void SetIpv6(std::vector<QzPlatformNetworkGatewayInfo> const& gateways);
    void AddIpv4(QzPlatformNetworkGatewayInfo const& gateway);
    void AddIpv6(QzPlatformNetworkGatewayInfo const& gateway);

    bool HasChanges() const override;
    void CommitChanges() override;
    void RollbackChanges() override;

    // Pending lists only, in order.
    bool operator==(QzPlatformNetworkGateway const& other) const;
    bool operator!=(QzPlatformNetworkGateway const& other) const { return !(*this == other); }

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Halvoran::Application::Core
