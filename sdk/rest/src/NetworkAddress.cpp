/*
 * Holds an IP address text and a port, records whether the text parses as an IPv4 or IPv6 literal
 * (with an optional IPv6 zone suffix) and whether the port fits in 16 bits, and renders the pair
 * back as host or host:port.
 */
#include <halvoran/application/core/NetworkAddress.h>

#include <arpa/inet.h>

#include <cstdio>
#include <utility>

namespace Halvoran::Application::Core {

namespace {

constexpr unsigned int DEFAULT_PORT = 80;
constexpr unsigned int MAX_PORT = 65535;
// The longest IPv6 literal inet_pton is given; a longer address part
// before a zone cannot be one.
constexpr std::size_t MAX_IPV6_TEXT = 63;

bool IsIpv6Literal(std::string const& text)
{
    in6_addr address{};
    return inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

bool IsIpLiteral(std::string const& text)
{
    // inet_pton stops at a NUL, but the whole text is kept and written back.
    if (text.find('\0') != std::string::npos) {
        return false;
    }
    auto const zone = text.find('%');
    // For "fe80::1%eth0" only "fe80::1" is parsed; the zone text itself is not checked.
    bool const ipv6 = zone == std::string::npos
                          ? IsIpv6Literal(text)
                          : zone <= MAX_IPV6_TEXT && IsIpv6Literal(text.substr(0, zone));
    if (ipv6) {
        return true;
    }
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// Port 0 is stored as 80, so it is later printed without a port.
unsigned int StoredPort(unsigned int port) { return port == 0 ? DEFAULT_PORT : port; }

} // namespace

NetworkAddress::NetworkAddress(std::string ip, unsigned int port)
    : m_ip(std::move(ip)), m_port(StoredPort(port)), m_valid(IsIpLiteral(m_ip) && m_port <= MAX_PORT)
{
}

NetworkAddress::NetworkAddress(unsigned int ip, unsigned int port) : m_port(StoredPort(port)), m_valid(false)
{
    char text[INET_ADDRSTRLEN];
    int const length = std::snprintf(text, sizeof text, "%u.%u.%u.%u", (ip >> 24) & 0xffu, (ip >> 16) & 0xffu,
                                     (ip >> 8) & 0xffu, ip & 0xffu);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof text) {
        m_ip.assign(text, static_cast<std::size_t>(length));
        m_valid = m_port <= MAX_PORT;
    }
}

std::string NetworkAddress::ToString() const
{
    if (m_port == DEFAULT_PORT) {
        return m_ip;
    }
    // Any colon marks IPv6, which gets brackets, for example "[::1]:8080".
    bool const ipv6 = m_ip.find(':') != std::string::npos;
    return (ipv6 ? "[" + m_ip + "]" : m_ip) + ":" + std::to_string(m_port);
}

} // namespace Halvoran::Application::Core
