// Context: a TLS 1.2 context that serves one certificate and its chain, for
// applications that accept TLS connections. No peer verification is set.
#pragma once

#include <qor/protocol/Export.h>
#include <qor/protocol/network/ssl/Certificate.h>

#include <boost/asio/ssl/context.hpp>

#include <memory>

namespace qor::protocol::network::ssl {

class QOR_PROTOCOL_API Context : public boost::asio::ssl::context, public std::enable_shared_from_this<Context> {
public:
    // The first certificate of the text becomes the context's own, the rest
    // its chain. Throws boost::system::system_error for "context",
    // "use_certificate_chain" or "use_private_key".
    explicit Context(Certificate const& certificate);

    static std::shared_ptr<Context> Make(Certificate const& certificate);

    // Shares ownership with the pointer Make returned; std::bad_weak_ptr for
    // a context not owned by a std::shared_ptr.
    std::shared_ptr<Context> GetContextPtr();
};

} // namespace qor::protocol::network::ssl
