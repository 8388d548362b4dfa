// The TLS options of a connection, held as
// qor::type::Flags<qor::protocol::network::ssl::Flags, int, 64>: enumerator
// v is bit v, so UseTls is the bit of value 1 and VerifyPeer that of value 2.
#pragma once

#include <qor/type/Flags.h>

namespace qor::protocol::network::ssl {

enum class Flags : int {
    // TLS over TCP; without it the connection is plain TCP.
    UseTls = 0,
    // With UseTls: verify the server's certificate chain and host name.
    VerifyPeer = 1,
    // With UseTls: accept any server certificate and name. TLS peers are
    // verified unless this is set, whether or not VerifyPeer is.
    NoVerifyPeer = 2,
};

using FlagSet = qor::type::Flags<Flags, int, 64>;

} // namespace qor::protocol::network::ssl
