// The records in which interfaces, addresses and name servers travel between
// the network settings model and the host's network backend, with their
// printed forms (used in commit messages and log records).
//
// Plain values without locks: a value one thread changes must not be read by
// another at the same time.
#pragma once

#include <boost/asio/ip/address.hpp>

#include <iosfwd>
#include <string>
#include <vector>

namespace Halvoran::PlatformConfiguration {

// One IPv4 or IPv6 address. Built from text with Boost.Asio's make_address,
// which throws boost::system::system_error (invalid argument) for a text
// that is no address.
class IpAddress {
public:
    // 0.0.0.0, the "no address" value.
    IpAddress();
    explicit IpAddress(std::string const& text);
    explicit IpAddress(boost::asio::ip::address address);

    // Dotted quad for IPv4; the standard IPv6 form, with "%" and the zone
    // when the scope id is not 0.
    std::string ToString() const;
    bool IsV4() const { return address_.is_v4(); }
    bool IsV6() const { return address_.is_v6(); }
    // True for 0.0.0.0, the value every unset address field holds.
    bool IsBlank() const;
    boost::asio::ip::address const& Address() const { return address_; }

    bool operator==(IpAddress const& other) const = default;

private:
    boost::asio::ip::address address_;
};

// One address family of an interface; every address starts blank.
struct NetworkInterfaceInfo {
    bool dhcp = false;
    IpAddress address;
    IpAddress netmask;
    IpAddress gateway;

    bool operator==(NetworkInterfaceInfo const& other) const = default;
};

// One network interface as the host reports it or as it is to be written.
struct NetworkInterface {
    std::string name;
    std::string key;        // equal to name wherever the backend fills it
    std::string macAddress; // "00:1A:2B:3C:4D:5E", or empty
    NetworkInterfaceInfo ipv4;
    NetworkInterfaceInfo ipv6;
    int mtu = 0;
    bool connected = false;

    bool operator==(NetworkInterface const& other) const = default;
};

// The name servers, in resolver order.
class DNSConfiguration {
public:
    using const_iterator = std::vector<IpAddress>::const_iterator;

    DNSConfiguration() = default;
    DNSConfiguration(std::initializer_list<IpAddress> addresses) : addresses_(addresses) {}

    void push_back(IpAddress address) { addresses_.push_back(std::move(address)); }
    // Appends the address of a text; throws as IpAddress does.
    void push_back(std::string const& text) { addresses_.emplace_back(text); }
    std::size_t size() const { return addresses_.size(); }
    bool empty() const { return addresses_.empty(); }
    const_iterator begin() const { return addresses_.begin(); }
    const_iterator end() const { return addresses_.end(); }
    IpAddress const& operator[](std::size_t index) const { return addresses_[index]; }

    bool operator==(DNSConfiguration const& other) const = default;

private:
    std::vector<IpAddress> addresses_;
};

// "{10.0.0.1}"
std::ostream& operator<<(std::ostream& stream, IpAddress const& address);
// "dhcp?0 { {10.0.0.140},{255.255.255.0},{10.0.0.1} } "
std::ostream& operator<<(std::ostream& stream, NetworkInterfaceInfo const& info);
// "[" + records joined by "," + "]"; a record is "name key mac mtu connected",
// a line break, its IPv4 form, a line break and its IPv6 form.
std::ostream& operator<<(std::ostream& stream, std::vector<NetworkInterface> const& interfaces);
// "['10.0.0.2','10.0.0.3']"
std::ostream& operator<<(std::ostream& stream, DNSConfiguration const& dns);

} // namespace Halvoran::PlatformConfiguration

namespace Halvoran::PlatformConfiguration::Detail {

// True for a name the kernel takes for an interface (1 to 15 bytes) that is
// safe to write into the interfaces file and to pass to a command: letters,
// digits and "_", ".", "-", ":" only (":" for alias labels such as eth0:1),
// not beginning with "-", and neither "." nor "..".
bool IsValidInterfaceName(std::string const& name);

} // namespace Halvoran::PlatformConfiguration::Detail
