// HTTP Digest helpers for the recorder login: parsing the server's
// challenge, the client nonce and the RFC 2617 response (MD5 with a qop).
// Stateless; safe to call from any thread.
#pragma once

#include <string>

namespace Halvoran::Web::Digest {

struct DigestInfo {
    std::string realm;
    std::string nonce;
    std::string opaque;
    std::string algorithm;
    std::string nc;
    std::string qop;
    std::string username;
    std::string response;
    std::string cnonce;
};

namespace Helpers {

// Reads "Digest key=value, ..." into a record; a text without the
// "Digest " prefix gives an empty record. Throws std::out_of_range for an
// item without "=" (quotes do not protect commas).
DigestInfo ProcessDigestInfo(std::string text);

// Base64 of "<milliseconds since 1970, whole seconds>:<32 random bytes>".
std::string GenerateNonce();

// MD5(MD5(user:realm:password):nonce:nc:cnonce:qop:MD5(method:uri)), hex.
std::string CalculateDigestResponse(DigestInfo const& info, std::string const& userName,
                                    std::string const& password, std::string const& method,
                                    std::string const& uri);

// The client's answer: "Digest " and the nine fields. Every value must be
// free of double quotes, backslashes and line breaks (a value holding one
// could add fields of its own); throws std::invalid_argument otherwise.
std::string BuildDigestAnswer(DigestInfo const& info);

} // namespace Helpers

} // namespace Halvoran::Web::Digest
