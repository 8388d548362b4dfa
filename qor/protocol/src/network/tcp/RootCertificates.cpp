/*
 * Lets the context verify peers against the CA certificates found in the system directory
 * /etc/ssl/certs.
 */
#include "qor/protocol/network/tcp/RootCertificates.h"

namespace qor::protocol::network::tcp::socket {

void AddRootCertificates(boost::asio::ssl::context& context)
{
    context.add_verify_path("/etc/ssl/certs");
}

} // namespace qor::protocol::network::tcp::socket
