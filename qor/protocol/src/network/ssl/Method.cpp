/*
 * Translates the library's SSL method enum to Boost.Asio's context methods, and gives each value
 * its text name for the generic string conversion.
 */
#include "qor/protocol/network/ssl/Method.h"

#include <stdexcept>

namespace qor::protocol::network::ssl::method {

boost::asio::ssl::context_base::method ToBoost(Method method)
{
    using Boost = boost::asio::ssl::context_base;
    switch (method) {
    case Method::Sslv3:
        return Boost::sslv3;
    case Method::Sslv23:
        return Boost::sslv23;
    case Method::Tlsv11:
        return Boost::tlsv11;
    case Method::Tlsv12:
        return Boost::tlsv12;
    case Method::Tlsv13:
        return Boost::tlsv13;
    case Method::Tls:
        return Boost::tls;
    }
    // Reached only for a value outside the enum, since every listed method returns.
    throw std::runtime_error("Unknown SSL method");
}

} // namespace qor::protocol::network::ssl::method

using qor::protocol::network::ssl::Method;

std::map<Method, std::string> const& qor::type::Strings<Method>::GetMap()
{
    // Built once, on the first call; the text for Sslv23 is sslv2_3, not sslv23.
    static std::map<Method, std::string> const map{
        {Method::Sslv3, "sslv3"},   {Method::Sslv23, "sslv2_3"}, {Method::Tlsv11, "tlsv11"},
        {Method::Tlsv12, "tlsv12"}, {Method::Tlsv13, "tlsv13"}, {Method::Tls, "tls"},
    };
    return map;
}
