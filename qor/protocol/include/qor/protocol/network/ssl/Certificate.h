// Certificate: a PEM private key and certificate that belong together, with
// the certificate's subject and validity times read once on construction.
//
// Construction is synchronous and touches no process-wide OpenSSL state
// beyond the library's own thread-safe initialisation, so certificates may be
// built on several threads at once. A built certificate is a plain value.
#pragma once

#include <qor/protocol/Export.h>

#include <boost/filesystem/path.hpp>
#include <boost/utility/string_view.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace qor::container {
class Buffer;
}

namespace qor::protocol::network::ssl {

namespace certificate::error {

enum class Type : int {
    CertificateLoad = 0,
    PrivateKeyLoad = 1,
    KeyMismatch = 2,
};

} // namespace certificate::error

namespace certificate {

// A certificate or key that could not be used. what() is
// "Failed to load certificate", "Failed to load private key" or
// "Couldn't authenticate the certificate using the provided key".
class QOR_PROTOCOL_API Error : public std::runtime_error {
public:
    // Any other type throws std::invalid_argument "Unknown error type".
    explicit Error(error::Type type);

    error::Type GetType() const noexcept { return type_; }

private:
    error::Type type_;
};

} // namespace certificate

class QOR_PROTOCOL_API Certificate {
public:
    using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

    // Reads both files whole; what the buffer's FromFile throws for an
    // unreadable file reaches the caller.
    Certificate(boost::filesystem::path const& key, boost::filesystem::path const& certificate);
    // "key.pem" and "cert.pem" in `directory`.
    explicit Certificate(boost::filesystem::path const& directory);
    Certificate(std::string key, std::string certificate);

    boost::string_view GetKey() const;
    boost::string_view GetCert() const;

    bool HasSubject() const noexcept { return subject_.has_value(); }
    // OpenSSL's compatibility form ("C=US, O=Example, CN=host"), cut to its
    // first 4,095 bytes; empty when HasSubject() is false.
    std::string const& GetSubject() const;
    // Not-before and not-after, independent of the host's time zone.
    TimePoint const& GetIssueTimestamp() const noexcept { return issued_; }
    TimePoint const& GetExpireTimestamp() const noexcept { return expires_; }

    // Checks that the key and the first certificate of the text load and
    // belong together, then reads the properties; throws certificate::Error.
    void ReadCertificateProperties();

private:
    std::shared_ptr<qor::container::Buffer> key_;
    std::shared_ptr<qor::container::Buffer> certificate_;
    std::optional<std::string> subject_;
    TimePoint issued_{};
    TimePoint expires_{};
};

} // namespace qor::protocol::network::ssl
