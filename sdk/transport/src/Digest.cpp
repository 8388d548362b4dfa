/*
 * Parses the parameters of a "Digest " challenge into a DigestInfo, computes the MD5 digest
 * response from a DigestInfo plus user name, password, method and URI, and formats a DigestInfo
 * back into a "Digest ..." answer line. CalculateDigestResponse reads realm, nonce, nc, cnonce and
 * qop from the same structure that ProcessDigestInfo fills and BuildDigestAnswer writes out.
 * GenerateNonce stands apart and produces a fresh base64 token.
 */
#include <halvoran/web/digest/Digest.h>

#include <halvoran/application/core/Checksum.h>
#include <halvoran/application/core/DateTime.h>
#include <halvoran/random/Random.h>

#include <boost/algorithm/string/trim.hpp>
#include <boost/beast/core/detail/base64.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <stdexcept>
#include <vector>

namespace Halvoran::Web::Digest {

namespace Constants {
namespace {
char const* const Digest = "Digest ";
}
} // namespace Constants

namespace Helpers {

namespace {

std::string Hash(std::string const& text)
{
    return Application::Core::DigestToHexString(Application::Core::Md5Digest(text));
}

// Maps a parameter name to the DigestInfo member it fills. Names match exactly and
// case-sensitively, and any other name gives nullptr, so that parameter is skipped.
std::string* FieldFor(DigestInfo& info, std::string const& key)
{
    if (key == "realm") return &info.realm;
    if (key == "nonce") return &info.nonce;
    if (key == "opaque") return &info.opaque;
    if (key == "algorithm") return &info.algorithm;
    if (key == "nc") return &info.nc;
    if (key == "qop") return &info.qop;
    if (key == "username") return &info.username;
    if (key == "response") return &info.response;
    if (key == "cnonce") return &info.cnonce;
    return nullptr;
}

void CheckValue(std::string const& value)
{
    // Any of these four characters throws: inside a quoted field, a quote or backslash would end
    // or escape the value, and a line break would end the header.
    if (value.find_first_of("\"\\\r\n") != std::string::npos) {
        throw std::invalid_argument("Digest value holds a quote, backslash or line break");
    }
}

} // namespace

DigestInfo ProcessDigestInfo(std::string text)
{
    DigestInfo info;
    std::string const prefix = Constants::Digest;
    // Text that does not start with the exact, case-sensitive "Digest " (trailing space included)
    // yields an all-empty DigestInfo rather than an error.
    if (text.empty() || text.compare(0, prefix.size(), prefix) != 0) {
        return info;
    }
    std::string const rest = text.substr(prefix.size());
    std::vector<std::string> items;
    std::size_t start = 0;
    // Splits on every comma and keeps empty pieces, so "a=1,,b=2" gives three items and the empty
    // middle one throws below.
    for (;;) {
        auto const comma = rest.find(',', start);
        items.push_back(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    for (auto const& item : items) {
        auto const equals = item.find('=');
        if (equals == std::string::npos) {
            throw std::out_of_range("Digest challenge item without '='");
        }
        std::string key = item.substr(0, equals);
        // The value still starts with '=' here; trimming whitespace, then '=' characters, then
        // quotes from both ends turns ` ="abc"` into `abc`.
        std::string value = item.substr(equals);
        boost::algorithm::trim(key);
        boost::algorithm::trim(value);
        boost::algorithm::trim_if(value, [](char c) { return c == '='; });
        boost::algorithm::trim_if(value, [](char c) { return c == '"'; });
        // A repeated key overwrites the earlier value, so the last one wins.
        if (auto* field = FieldFor(info, key)) {
            *field = std::move(value);
        }
    }
    return info;
}

std::string GenerateNonce()
{
    // second_clock has one-second resolution, so the millisecond count always ends in 000.
    auto const now = boost::posix_time::second_clock::universal_time();
    auto const count =
        Application::Core::DateTime::PosixTimeToEpochTime(now, Application::Core::DateTime::QzTimeUnit::Milliseconds);
    auto const random = Random::GenerateRandomVector<32>();
    // The decimal count, a colon and the 32 random bytes: for a 13-digit count that is 46 bytes,
    // which encoded_size turns into 64 characters.
    std::string bytes = std::to_string(count) + ":";
    bytes.append(random.begin(), random.end());
    std::string encoded(boost::beast::detail::base64::encoded_size(bytes.size()), '\0');
    // encode returns how many characters it wrote, and the resize keeps exactly those.
    encoded.resize(boost::beast::detail::base64::encode(encoded.data(), bytes.data(), bytes.size()));
    return encoded;
}

std::string CalculateDigestResponse(DigestInfo const& info, std::string const& userName, std::string const& password,
                                    std::string const& method, std::string const& uri)
{
    // HA1 is the MD5 of user:realm:password and HA2 the MD5 of method:uri. The response hashes
    // HA1, nonce, nc, cnonce, qop and HA2 joined by colons, each digest as a hex string.
    auto const ha1 = Hash(userName + ":" + info.realm + ":" + password);
    auto const ha2 = Hash(method + ":" + uri);
    return Hash(ha1 + ":" + info.nonce + ":" + info.nc + ":" + info.cnonce + ":" + info.qop + ":" + ha2);
}

std::string BuildDigestAnswer(DigestInfo const& info)
{
    // All nine fields written below are checked first, so a throw leaves no partial answer.
    for (auto const* value : {&info.username, &info.realm, &info.nonce, &info.algorithm, &info.response,
                              &info.opaque, &info.qop, &info.nc, &info.cnonce}) {
        CheckValue(*value);
    }
    // qop is a token, so a separator in it would start a new field.
    if (info.qop.find_first_of(", \t") != std::string::npos) {
        throw std::invalid_argument("Digest qop holds a separator");
    }
    // Only qop goes unquoted; the others are quoted, in this fixed order, e.g. Digest
    // username="u", realm="r", ..., qop=auth, nc="1", cnonce="c".
    return std::string(Constants::Digest) + "username=\"" + info.username + "\", realm=\"" + info.realm +
           "\", nonce=\"" + info.nonce + "\", algorithm=\"" + info.algorithm + "\", response=\"" + info.response +
           "\", opaque=\"" + info.opaque + "\", qop=" + info.qop + ", nc=\"" + info.nc + "\", cnonce=\"" +
           info.cnonce + "\"";
}

} // namespace Helpers

} // namespace Halvoran::Web::Digest
