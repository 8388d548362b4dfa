/*
 * Holds an IPv4 address together with a prefix length and converts between the prefix and dotted
 * netmask forms. Every constructor and setter parses its text through inet_pton, so malformed text
 * throws boost::system::system_error; a setter assigns only after parsing succeeds, leaving its
 * member unchanged on failure. A netmask is turned into a prefix once, and Netmask rebuilds the
 * text from the prefix on each call.
 */
#include "halvoran/application/core/QzPlatformNetworkAddress.h"

#include <boost/system/system_error.hpp>

#include <arpa/inet.h>

#include <array>
#include <cerrno>
#include <ostream>
#include <stdexcept>

namespace Halvoran::Application::Core {

namespace {

using boost::asio::ip::address_v4;

// Four decimal parts 0..255, exactly as inet_pton takes them for IPv4.
address_v4 ParseV4(std::string const& text)
{
    in_addr raw{};
    errno = 0;
    if (::inet_pton(AF_INET, text.c_str(), &raw) != 1) {
        // errno is cleared first because inet_pton returns 0 without setting errno for malformed
        // text; EINVAL is reported in that case.
        int const error = errno != 0 ? errno : EINVAL;
        throw boost::system::system_error(error, boost::system::system_category());
    }
    // s_addr is in network byte order; ntohl gives the host-order integer that address_v4 takes.
    return address_v4(ntohl(raw.s_addr));
}

std::uint16_t CheckedPrefix(std::uint16_t prefixLength)
{
    if (prefixLength > 32)
        throw std::out_of_range("prefix length too large");
    return prefixLength;
}

std::uint16_t PrefixOfNetmask(std::string const& text)
{
    auto const bytes = ParseV4(text).to_bytes();
    std::uint16_t count = 0;
    std::size_t index = 0;
    for (; index < bytes.size(); ++index) {
        if (bytes[index] == 255) {
            count += 8;
            continue;
        }
        switch (bytes[index]) {
        case 254: count += 7; break;
        case 252: count += 6; break;
        case 248: count += 5; break;
        case 240: count += 4; break;
        case 224: count += 3; break;
        case 192: count += 2; break;
        case 128: count += 1; break;
        case 0: break;
        default: throw std::out_of_range("non-contiguous netmask");
        }
        ++index;
        break;
    }
    for (; index < bytes.size(); ++index) {
        if (bytes[index] != 0)
            throw std::invalid_argument("non-contiguous netmask");
    }
    return count;
}

} // namespace

QzPlatformNetworkAddress::QzPlatformNetworkAddress(std::string const& address, std::uint16_t prefixLength)
    : address_(ParseV4(address)), prefixLength_(CheckedPrefix(prefixLength))
{
}

QzPlatformNetworkAddress::QzPlatformNetworkAddress(std::string const& address, std::string const& netmask)
    : address_(ParseV4(address)), prefixLength_(PrefixOfNetmask(netmask))
{
}

std::string QzPlatformNetworkAddress::Address() const
{
    return address_.to_string();
}

std::string QzPlatformNetworkAddress::Netmask() const
{
    // A zero prefix is handled apart because shifting a 32-bit value by 32 is undefined; e.g.
    // prefix 20 shifts all-ones left by 12, giving 255.255.240.0.
    std::uint32_t const mask = prefixLength_ == 0 ? 0u : ~std::uint32_t{0} << (32 - prefixLength_);
    return address_v4(mask).to_string();
}

void QzPlatformNetworkAddress::SetAddress(std::string const& address)
{
    address_ = ParseV4(address);
}

void QzPlatformNetworkAddress::SetNetmask(std::string const& netmask)
{
    prefixLength_ = PrefixOfNetmask(netmask);
}

void QzPlatformNetworkAddress::SetPrefixLength(std::uint16_t prefixLength)
{
    prefixLength_ = CheckedPrefix(prefixLength);
}

std::ostream& operator<<(std::ostream& stream, QzPlatformNetworkAddress const& address)
{
    return stream << "QzPlatformNetworkAddress{m_address: " << address.Address()
                  << ", m_netmask: " << address.Netmask() << ", m_prefixLength: " << address.PrefixLength() << '}';
}

} // namespace Halvoran::Application::Core
