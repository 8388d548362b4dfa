/*
 * Builds a TLS 1.2 context from a Certificate: the whole PEM certificate text becomes the
 * certificate chain and the PEM key its private key. Make hands it out shared, so GetContextPtr
 * can return further owners.
 */
#include "qor/protocol/network/ssl/Context.h"

namespace qor::protocol::network::ssl {

Context::Context(Certificate const& certificate) : boost::asio::ssl::context(boost::asio::ssl::context::tlsv12)
{
    set_options(boost::asio::ssl::context::default_workarounds);
    auto const chain = certificate.GetCert();
    use_certificate_chain(boost::asio::buffer(chain.data(), chain.size()));
    auto const key = certificate.GetKey();
    use_private_key(boost::asio::buffer(key.data(), key.size()), boost::asio::ssl::context::pem);
}

std::shared_ptr<Context> Context::Make(Certificate const& certificate)
{
    return std::make_shared<Context>(certificate);
}

std::shared_ptr<Context> Context::GetContextPtr()
{
    return shared_from_this();
}

} // namespace qor::protocol::network::ssl
