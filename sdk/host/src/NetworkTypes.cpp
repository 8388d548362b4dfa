/*
 * Gives the platform-configuration address and interface types their construction, text output and
 * a name check. IpAddress wraps a boost::asio address that may be IPv4 or IPv6 and defaults to the
 * IPv4 any address. The stream operators print interfaces, interface info and DNS lists in a
 * bracketed, comma-separated form, which the configuration code uses for result and log messages.
 */
#include "halvoran/platformconfiguration/NetworkTypes.h"

#include <ostream>

namespace Halvoran::PlatformConfiguration {

IpAddress::IpAddress() : address_(boost::asio::ip::address_v4::any()) {}

// make_address accepts IPv4 or IPv6 text and throws boost::system::system_error on text it cannot
// parse.
IpAddress::IpAddress(std::string const& text) : address_(boost::asio::ip::make_address(text)) {}

IpAddress::IpAddress(boost::asio::ip::address address) : address_(std::move(address)) {}

std::string IpAddress::ToString() const
{
    return address_.to_string();
}

bool IpAddress::IsBlank() const
{
    return address_.is_v4() && address_.to_v4().to_uint() == 0;
}

std::ostream& operator<<(std::ostream& stream, IpAddress const& address)
{
    return stream << '{' << address.ToString() << '}';
}

std::ostream& operator<<(std::ostream& stream, NetworkInterfaceInfo const& info)
{
    return stream << "dhcp?" << (info.dhcp ? 1 : 0) << " { " << info.address << ',' << info.netmask << ','
                  << info.gateway << " } ";
}

std::ostream& operator<<(std::ostream& stream, std::vector<NetworkInterface> const& interfaces)
{
    stream << '[';
    // Empty before the first element and a comma after it, so the output has no leading or
    // trailing comma.
    char const* separator = "";
    for (auto const& record : interfaces) {
        stream << separator << record.name << ' ' << record.key << ' ' << record.macAddress << ' ' << record.mtu << ' '
               << (record.connected ? 1 : 0) << '\n'
               << record.ipv4 << '\n'
               << record.ipv6;
        separator = ",";
    }
    return stream << ']';
}

std::ostream& operator<<(std::ostream& stream, DNSConfiguration const& dns)
{
    stream << '[';
    char const* separator = "";
    for (auto const& address : dns) {
        stream << separator << '\'' << address.ToString() << '\'';
        separator = ",";
    }
    return stream << ']';
}

} // namespace Halvoran::PlatformConfiguration

namespace Halvoran::PlatformConfiguration::Detail {

bool IsValidInterfaceName(std::string const& name)
{
    // The kernel's limit is IFNAMSIZ (16) bytes including the NUL.
    // A leading "-" would be taken as an option by the commands that get the name.
    if (name.empty() || name.size() > 15 || name == "." || name == ".." || name.front() == '-')
        return false;
    // Each byte is read as unsigned, so any byte other than an ASCII letter, digit, underscore,
    // dot, hyphen or colon rejects the name.
    for (unsigned char const c : name) {
        bool const allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '.' || c == '-' || c == ':';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace Halvoran::PlatformConfiguration::Detail
