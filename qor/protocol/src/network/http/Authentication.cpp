/*
 * Parses a WWW-Authenticate challenge into a Basic or Digest scheme and uses it to add an
 * Authorization field to a copy of a request. ParseField splits the challenge's parameters,
 * rejects values with line breaks and builds the scheme object, whose constructor strips the
 * quoting from each value. Basic sends user and password in Base64; Digest computes its response
 * from MD5 hashes of the credentials, of the method and path and, for auth-int, of the body,
 * raising a nonce count per request and reusing one client nonce drawn at construction.
 */
#include "qor/protocol/network/http/Authentication.h"

#include "network/Record.h"

#include <qor/hash/Md5.h>
#include <qor/logging/Logger.h>
#include <qor/serialize/Base64.h>

#include <openssl/rand.h>

#include <cstdio>
#include <stdexcept>

namespace qor::protocol::network::http {

namespace {

constexpr boost::string_view WhiteSpace(" \r\n\f\t\v");

// The value of a challenge parameter: outer quotation marks removed and, for
// a quoted string, its backslash escapes resolved.
std::string Normalise(std::string const& value)
{
    boost::string_view text(value);
    // An unquoted value is returned as it is, apart from a trailing quotation mark: a" becomes a.
    if (!text.starts_with('"')) {
        if (text.ends_with('"'))
            text.remove_suffix(1);
        return std::string(text);
    }
    // A quoted string ends at its first quotation mark that no backslash escapes.
    std::string plain;
    // Starts after the opening mark; a backslash copies the character after it, so "a\"b" becomes
    // a"b. A string with no closing mark runs to the end of the text.
    for (std::size_t i = 1; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        plain.push_back(text[i]);
    }
    return plain;
}

} // namespace

Authentication::Authentication(std::map<std::string, std::string> properties) : properties_(std::move(properties))
{
    // Values are normalised once here, so every GetProperty returns unquoted text.
    for (auto& [name, value] : properties_)
        value = Normalise(value);
}

Authentication::~Authentication() = default;

std::string const& Authentication::GetProperty(std::string const& name) const
{
    // std::map::at throws std::out_of_range for a missing name, so a challenge without realm or
    // nonce fails Digest at its first use.
    return properties_.at(name);
}

std::string const& Authentication::GetProperty(std::string const& name, std::string const& fallback) const
{
    auto const found = properties_.find(name);
    // Returns a reference to fallback when the name is absent, so fallback must outlive the
    // result; CreateRequest passes a static empty string.
    return found == properties_.end() ? fallback : found->second;
}

bool Authentication::HasProperty(std::string const& name) const
{
    return properties_.contains(name);
}

namespace authentication {

namespace {

qor::logging::Logger const Log(qor::logging::Name("qor.protocol.network.http.authentication"));

boost::string_view Trim(boost::string_view text)
{
    // Text made only of white space gives an empty view.
    auto const first = text.find_first_not_of(WhiteSpace);
    if (first == boost::string_view::npos)
        return {};
    auto const last = text.find_last_not_of(WhiteSpace);
    return text.substr(first, last - first + 1);
}

// A quoted string with its quotation marks and backslashes escaped.
std::string Quote(boost::string_view text)
{
    std::string quoted("\"");
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

std::string Hex(qor::hash::Md5 const& digest)
{
    return digest.GetHexString();
}

std::string RandomHex(std::size_t bytes)
{
    std::string random(bytes, '\0');
    // RAND_bytes returns 1 only on success; any other result leaves no usable client nonce.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(random.data()), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("No random bytes for the client nonce");
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    // Each byte gives two lower-case digits, so 16 bytes make a 32-character nonce.
    for (unsigned char byte : random) {
        hex.push_back(Digits[byte >> 4]);
        hex.push_back(Digits[byte & 0x0f]);
    }
    return hex;
}

std::string FormatNonceCount(std::uint32_t count)
{
    // Eight hex digits plus the terminator: every 32-bit count fits, and 1 gives "00000001".
    char text[9];
    std::snprintf(text, sizeof text, "%08x", count);
    return text;
}

// Cuts the parameters at ',' and LF outside quoted strings.
std::map<std::string, std::string> SplitParameters(boost::string_view text)
{
    std::map<std::string, std::string> parameters;
    auto take = [&](boost::string_view piece) {
        piece = Trim(piece);
        auto const equals = piece.find('=');
        // Pieces without '=' are dropped, and a name seen twice keeps its last value.
        if (piece.empty() || equals == boost::string_view::npos)
            return;
        parameters.insert_or_assign(std::string(Trim(piece.substr(0, equals))),
                                    std::string(Trim(piece.substr(equals + 1))));
    };
    // Separators inside a quoted value are kept: realm="a,b", nonce="x" gives two parameters, not
    // three pieces.
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        // Inside quotes a backslash skips the next character, so an escaped '"' does not end the
        // quoted value.
        if (quoted && c == '\\')
            ++i;
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == ',' || c == '\n')) {
            take(text.substr(start, i - start));
            start = i + 1;
        }
    }
    take(text.substr(std::min(start, text.size())));
    return parameters;
}

} // namespace

Basic::Basic(std::map<std::string, std::string> properties) : Authentication(std::move(properties)) {}

Request Basic::CreateRequest(Request const& request, boost::string_view user, boost::string_view password)
{
    // The credentials are user:password, Base64-encoded after "Basic "; the caller's request stays
    // unchanged.
    std::string credentials(user);
    credentials += ':';
    credentials.append(password.data(), password.size());
    Request authenticated(request);
    authenticated.SetField("Authorization",
                           "Basic "
                               + cereal::encode::Base64(reinterpret_cast<unsigned char const*>(credentials.data()),
                                                        credentials.size()));
    return authenticated;
}

Authentication::Type Basic::GetType() const
{
    return Type::Basic;
}

// The client nonce is drawn once, so every request built by this scheme sends the same cnonce and
// only the nonce count changes; construction throws when no random bytes are available.
Digest::Digest(std::map<std::string, std::string> properties, std::string session)
    : Authentication(std::move(properties)), session_(std::move(session)), cnonce_(RandomHex(16))
{
}

Authentication::Type Digest::GetType() const
{
    return Type::Digest;
}

std::string Digest::GetCnonce() const
{
    return cnonce_;
}

std::string Digest::GetNonceCount() const
{
    return FormatNonceCount(nonceCount_.load());
}

Digest::QopDirective Digest::SelectProtection(boost::string_view qop) const
{
    // Only the first offered option is used: "auth,auth-int" gives Auth, "auth-int,auth" gives
    // AuthInt, and an absent or unknown first token gives None.
    return QopFromString(qop.substr(0, qop.find(',')));
}

qor::hash::Md5 Digest::GenerateHA1(boost::string_view user, boost::string_view password,
                                   boost::string_view algorithm) const
{
    auto plain = [&] {
        std::string text(user);
        text += ':';
        text += GetProperty("realm");
        text += ':';
        text.append(password.data(), password.size());
        return qor::hash::Md5(text);
    };
    // HA1 is MD5 of user:realm:password; with MD5-sess that hash in hex is hashed again with the
    // server nonce and the client nonce. An absent algorithm counts as MD5, any other throws.
    if (algorithm.empty() || algorithm == "MD5")
        return plain();
    if (algorithm == "MD5-sess")
        return qor::hash::Md5(Hex(plain()) + ':' + GetProperty("nonce") + ':' + GetCnonce());
    throw std::runtime_error("qop value not supported/unknown");
}

qor::hash::Md5 Digest::GenerateHA2(Request const& request, QopDirective qop) const
{
    // HA2 hashes method:path, and for auth-int also the hex MD5 of the body after another ':'.
    std::string text = qor::type::ToString(request.GetMethod());
    text += ':';
    auto const path = request.GetPath();
    text.append(path.data(), path.size());
    switch (qop) {
    case QopDirective::None:
    case QopDirective::Auth:
        return qor::hash::Md5(text);
    case QopDirective::AuthInt:
        // The entity hash is part of HA2 also for an empty body.
        return qor::hash::Md5(text + ':' + Hex(qor::hash::Md5(request.GetBody())));
    }
    throw std::runtime_error("qop value not supported/unknown");
}

std::string Digest::ConstructAuthorizationHeader(std::map<std::string, std::string> const& parameters) const
{
    std::string header("Digest ");
    char const* separator = "";
    // The map orders the parameters by name and they are joined by ',' without spaces, so the
    // field reads Digest cnonce=...,nc=...,nonce=... in that order.
    for (auto const& [name, value] : parameters) {
        header += separator;
        header += name;
        header += '=';
        header += value;
        separator = ",";
    }
    return header;
}

Request Digest::CreateRequest(Request const& request, boost::string_view user, boost::string_view password)
{
    Request authenticated(request);
    authenticated.RemoveField("Set-Cookie");

    auto const& realm = GetProperty("realm");
    static std::string const none;
    auto const qop = SelectProtection(GetProperty("qop", none));
    auto const& algorithm = GetProperty("algorithm", none);
    auto const ha1 = Hex(GenerateHA1(user, password, algorithm));
    auto const ha2 = Hex(GenerateHA2(request, qop));

    auto const& nonce = GetProperty("nonce");
    // The count rises before use, so the first request of this scheme sends 00000001 and the next
    // one 00000002.
    auto const nc = FormatNonceCount(++nonceCount_);
    auto const cnonce = GetCnonce();
    // Without qop the response is MD5 of HA1:nonce:HA2; with qop the nonce count, client nonce and
    // qop name sit between the nonce and HA2.
    std::string const response =
        qop == QopDirective::None
            ? Hex(qor::hash::Md5(ha1 + ':' + nonce + ':' + ha2))
            : Hex(qor::hash::Md5(ha1 + ':' + nonce + ':' + nc + ':' + cnonce + ':' + std::string(ToString(qop)) + ':'
                                 + ha2));

    // Text values are quoted with their quotation marks and backslashes escaped; nc and qop are
    // sent bare.
    std::map<std::string, std::string> parameters{
        {"username", Quote(user)},
        {"realm", Quote(realm)},
        {"nonce", Quote(nonce)},
        {"uri", Quote(request.GetPath())},
        {"nc", nc},
        {"cnonce", Quote(cnonce)},
        {"response", Quote(response)},
    };
    if (qop != QopDirective::None)
        parameters.emplace("qop", std::string(ToString(qop)));
    if (HasProperty("opaque"))
        parameters.emplace("opaque", Quote(GetProperty("opaque")));

    authenticated.SetField("Authorization", ConstructAuthorizationHeader(parameters));
    // The session cookie taken from the 401 answer goes back in a Cookie field.
    if (!session_.empty())
        authenticated.SetField("Cookie", "session=" + session_);
    return authenticated;
}

std::shared_ptr<Authentication> ParseField(boost::string_view wwwAuthenticate, boost::string_view session)
{
    // An empty field throws; a scheme with no parameters, such as "Basic" alone, is accepted with
    // an empty map.
    if (wwwAuthenticate.empty())
        throw std::runtime_error("Unexpected value for WWW-Authenticate");
    auto const space = wwwAuthenticate.find(' ');
    auto const scheme = wwwAuthenticate.substr(0, space);
    network::Record(Log, qor::logging::Level::Debug, "Parsing WWW-Authenticate header, Got Authentication type: %0%",
                    std::string_view(scheme.data(), scheme.size()));
    auto const type = qor::type::FromString<Authentication::Type>(scheme);

    auto parameters = space == boost::string_view::npos ? std::map<std::string, std::string>()
                                                        : SplitParameters(wwwAuthenticate.substr(space + 1));
    // Values go into the Authorization and Cookie fields: a line break from
    // the server would start a field of its making.
    auto const hasLineBreak = [](boost::string_view text) { return text.find_first_of("\r\n") != text.npos; };
    for (auto const& [name, value] : parameters) {
        if (hasLineBreak(value))
            throw std::invalid_argument("Line break in the challenge's " + name);
    }
    if (hasLineBreak(session))
        throw std::invalid_argument("Line break in the session cookie");
    switch (type) {
    case Authentication::Type::Basic:
        return std::make_shared<Basic>(std::move(parameters));
    case Authentication::Type::Digest:
        return std::make_shared<Digest>(std::move(parameters), std::string(session));
    // A scheme that maps to None gives a null pointer rather than an exception.
    case Authentication::Type::None:
        break;
    }
    return nullptr;
}

boost::string_view ToString(Digest::QopDirective qop)
{
    switch (qop) {
    case Digest::QopDirective::None:
        return "";
    case Digest::QopDirective::Auth:
        return "auth";
    case Digest::QopDirective::AuthInt:
        return "auth-int";
    }
    // Reached only for a value outside the enumerators.
    throw std::runtime_error("Unhandled value in QopDirective enum!");
}

Digest::QopDirective QopFromString(boost::string_view text)
{
    if (text == "auth")
        return Digest::QopDirective::Auth;
    if (text == "auth-int")
        return Digest::QopDirective::AuthInt;
    // Any other text, the empty one included, means no protection.
    return Digest::QopDirective::None;
}

} // namespace authentication
} // namespace qor::protocol::network::http

using qor::protocol::network::http::Authentication;

// Pairs each Authentication::Type with its text; the map is built on first call and the reference
// stays valid afterwards.
std::map<Authentication::Type, std::string> const& qor::type::Strings<Authentication::Type>::GetMap()
{
    static std::map<Authentication::Type, std::string> const map{
        {Authentication::Type::None, "None"},
        {Authentication::Type::Basic, "Basic"},
        {Authentication::Type::Digest, "Digest"},
    };
    return map;
}
