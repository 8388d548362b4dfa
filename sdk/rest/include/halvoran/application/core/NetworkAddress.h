// NetworkAddress: a device's IP address text and port, and whether the text
// is an IPv4 or IPv6 literal (host names never are). A plain value: the text
// is kept exactly as given, the validity is decided once by the constructor.
#pragma once

#include <string>

namespace Halvoran::Application::Core {

class NetworkAddress {
public:
    // A port of 0 is stored as 80. Valid when the text is an IPv6 literal
    // (an optional "%zone" is not examined) or an IPv4 literal, and the port
    // is at most 65535. A text holding a NUL anywhere is never valid.
    NetworkAddress(std::string ip, unsigned int port);
    // An IPv4 address in host order, written in dotted decimal.
    NetworkAddress(unsigned int ip, unsigned int port);

    bool IsValid() const { return m_valid; }
    std::string Ip() const { return m_ip; }
    unsigned int Port() const { return m_port; }

    // The text alone for port 80, else text ":" port; an IPv6 text with a
    // port goes in brackets ("[fe80::1]:8080") so that it reads back.
    std::string ToString() const;

private:
    std::string m_ip;
    unsigned int m_port;
    bool m_valid;
};

} // namespace Halvoran::Application::Core
