// The TLS client set-up that the stream socket and the WebSocket client share.
#pragma once

#include "qor/protocol/network/ssl/Flags.h"
#include "qor/protocol/network/ssl/Method.h"
#include "qor/protocol/network/tcp/RootCertificates.h"

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <string>

namespace qor::protocol::network::ssl::detail {

// A client context for `method` that trusts the system's roots.
inline boost::asio::ssl::context MakeClientContext(Method method)
{
    boost::asio::ssl::context context(method::ToBoost(method));
    context.set_default_verify_paths();
    context.set_options(boost::asio::ssl::context::default_workarounds);
    tcp::socket::AddRootCertificates(context);
    return context;
}

// Names `host` in the server name indication and, unless NoVerifyPeer is the
// caller's explicit choice, verifies the peer's chain and host name. Returns
// the TLS library's error when the name is refused.
template <typename TlsStream>
boost::system::error_code PrepareClient(TlsStream& stream, std::string const& host,
                                        qor::type::Flags<Flags, int, 64> const& flags)
{
    if (!SSL_set_tlsext_host_name(stream.native_handle(), host.c_str()))
        return boost::system::error_code(static_cast<int>(::ERR_get_error()), boost::asio::error::get_ssl_category());
    if (flags.Test(Flags::VerifyPeer) || !flags.Test(Flags::NoVerifyPeer)) {
        stream.set_verify_mode(boost::asio::ssl::verify_peer);
        stream.set_verify_callback(boost::asio::ssl::host_name_verification(host));
    } else {
        stream.set_verify_mode(boost::asio::ssl::verify_none);
    }
    return {};
}

} // namespace qor::protocol::network::ssl::detail
