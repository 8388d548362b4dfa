// TLS protocol methods: their text names and the Boost.Asio context method
// each one selects. The name table is built once on first use and read-only
// afterwards, so everything here is safe from any thread.
#pragma once

#include <qor/protocol/Export.h>
#include <qor/type/Strings.h>

#include <boost/asio/ssl/context_base.hpp>

#include <map>
#include <string>

namespace qor::protocol::network::ssl {

enum class Method : int {
    Sslv3 = 0,
    Sslv23 = 1,
    Tlsv11 = 2,
    Tlsv12 = 3,
    Tlsv13 = 4,
    Tls = 5,
};

namespace method {

// The generic (client and server) Boost.Asio method of `method`; a value
// outside the enumeration throws std::runtime_error "Unknown SSL method".
QOR_PROTOCOL_API boost::asio::ssl::context_base::method ToBoost(Method method);

} // namespace method
} // namespace qor::protocol::network::ssl

template <>
struct qor::type::Strings<qor::protocol::network::ssl::Method> {
    // "sslv3", "sslv2_3", "tlsv11", "tlsv12", "tlsv13", "tls".
    QOR_PROTOCOL_API static std::map<qor::protocol::network::ssl::Method, std::string> const& GetMap();
};
