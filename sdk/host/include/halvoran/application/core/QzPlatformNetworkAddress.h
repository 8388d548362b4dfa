// QzPlatformNetworkAddress: one IPv4 interface address with its prefix
// length (0..32). The netmask is derived from the prefix length; bits of the
// address outside the prefix are kept as given.
//
// A plain value without a lock. Every operation that fails throws and leaves
// the value unchanged:
// - a text that is no dotted IPv4 address: boost::system::system_error;
// - a prefix length above 32: std::out_of_range "prefix length too large";
// - a netmask byte that is no run of leading ones: std::out_of_range
//   "non-contiguous netmask"; a non-zero byte after a partial or zero byte:
//   std::invalid_argument "non-contiguous netmask".
#pragma once

#include <boost/asio/ip/address_v4.hpp>

#include <cstdint>
#include <iosfwd>
#include <string>

namespace Halvoran::Application::Core {

class QzPlatformNetworkAddress {
public:
    QzPlatformNetworkAddress(std::string const& address, std::uint16_t prefixLength);
    QzPlatformNetworkAddress(std::string const& address, std::string const& netmask);

    std::string Address() const;
    std::string Netmask() const;
    std::uint16_t PrefixLength() const { return prefixLength_; }

    void SetAddress(std::string const& address);
    void SetNetmask(std::string const& netmask);
    void SetPrefixLength(std::uint16_t prefixLength);

    bool operator==(QzPlatformNetworkAddress const& other) const = default;

private:
    boost::asio::ip::address_v4 address_;
    std::uint16_t prefixLength_;
};

// QzPlatformNetworkAddress{m_address: 10.0.0.140, m_netmask: 255.255.255.0, m_prefixLength: 24}
std::ostream& operator<<(std::ostream& stream, QzPlatformNetworkAddress const& address);

} // namespace Halvoran::Application::Core
