// Failures of a session's set-up, caught by type by the SDK's objects.
#pragma once

#include <stdexcept>

namespace Halvoran::Application::Core {

// Resolve, connect or upgrade failed, or the set-up ran out of time.
class WebSocketClientConnectionException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The TLS handshake failed.
class WebSocketClientSSLException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The Digest login was refused or broke off.
class WebSocketClientAuthenticationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace Halvoran::Application::Core
