// Client side of HTTP Basic and Digest authentication (RFC 2617).
//
// ParseField turns the WWW-Authenticate value of a 401 reply into a scheme;
// the scheme's CreateRequest returns a copy of a request that carries the
// Authorization field (and, for Digest with a session, the session cookie).
//
// A Digest scheme stands for one server nonce: it draws its own random client
// nonce when it is made and counts the requests it signs (nc 00000001,
// 00000002, ...). CreateRequest, GetProperty and HasProperty may run on
// several threads at once.
#pragma once

#include <qor/protocol/Export.h>
#include <qor/protocol/network/http/Request.h>
#include <qor/type/Strings.h>

#include <boost/utility/string_view.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace qor::hash {
class Md5;
}

namespace qor::protocol::network::http {

class QOR_PROTOCOL_API Authentication {
public:
    enum class Type : int {
        None = 0,
        Basic = 1,
        Digest = 2,
    };

    // The challenge's parameters. A quoted value loses its quotation marks
    // and the backslashes of its escapes.
    explicit Authentication(std::map<std::string, std::string> properties);
    virtual ~Authentication();

    // A copy of `request` that authenticates as `user`.
    virtual Request CreateRequest(Request const& request, boost::string_view user, boost::string_view password) = 0;
    virtual Type GetType() const = 0;

    // std::out_of_range "map::at" when absent.
    std::string const& GetProperty(std::string const& name) const;
    std::string const& GetProperty(std::string const& name, std::string const& fallback) const;
    bool HasProperty(std::string const& name) const;

private:
    std::map<std::string, std::string> properties_;
};

namespace authentication {

class QOR_PROTOCOL_API Basic : public Authentication {
public:
    explicit Basic(std::map<std::string, std::string> properties);

    // Authorization: "Basic " and the Base64 of user ":" password.
    Request CreateRequest(Request const& request, boost::string_view user, boost::string_view password) override;
    Type GetType() const override;
};

class QOR_PROTOCOL_API Digest : public Authentication {
public:
    enum class QopDirective : int {
        None = 0,
        Auth = 1,
        AuthInt = 2,
    };

    // `session`, when not empty, is sent back as the cookie "session=...".
    Digest(std::map<std::string, std::string> properties, std::string session);

    // Needs the properties "realm" and "nonce" (std::out_of_range "map::at")
    // and an algorithm that is absent, "MD5" or "MD5-sess"
    // (std::runtime_error "qop value not supported/unknown"). Drops a
    // Set-Cookie field of the request.
    Request CreateRequest(Request const& request, boost::string_view user, boost::string_view password) override;
    Type GetType() const override;

    // 32 random hexadecimal digits, drawn when the scheme was made.
    virtual std::string GetCnonce() const;
    // The nonce count of the last request made, "00000000" before the first.
    std::string GetNonceCount() const;

    // The first option of a qop list: "auth" or "auth-int", else None.
    QopDirective SelectProtection(boost::string_view qop) const;
    qor::hash::Md5 GenerateHA1(boost::string_view user, boost::string_view password,
                               boost::string_view algorithm) const;
    qor::hash::Md5 GenerateHA2(Request const& request, QopDirective qop) const;
    // "Digest " and name=value pairs in byte order of the names, joined by ",".
    std::string ConstructAuthorizationHeader(std::map<std::string, std::string> const& parameters) const;

private:
    std::string session_;
    std::string cnonce_;
    std::atomic<std::uint32_t> nonceCount_{0};
};

// The scheme of a WWW-Authenticate value: Basic, Digest, or null for "None".
// Throws std::runtime_error "Unexpected value for WWW-Authenticate" for an
// empty value, what qor::type::FromString throws for an unknown scheme, and
// std::invalid_argument when a parameter's value or the session holds CR or
// LF ("Line break in the challenge's " and the name, "Line break in the
// session cookie").
QOR_PROTOCOL_API std::shared_ptr<Authentication> ParseField(boost::string_view wwwAuthenticate,
                                                            boost::string_view session);

// "", "auth" or "auth-int"; std::runtime_error for another value.
QOR_PROTOCOL_API boost::string_view ToString(Digest::QopDirective qop);
QOR_PROTOCOL_API Digest::QopDirective QopFromString(boost::string_view text);

} // namespace authentication
} // namespace qor::protocol::network::http

template <>
struct qor::type::Strings<qor::protocol::network::http::Authentication::Type> {
    // "None", "Basic", "Digest".
    QOR_PROTOCOL_API static std::map<qor::protocol::network::http::Authentication::Type, std::string> const&
    GetMap();
};
