// Base64 (RFC 4648, standard alphabet, "=" padding, no line breaks).
//
// Decoding refuses text that is not Base64 with std::invalid_argument and
// leaves the output as it was. All functions are re-entrant.
#pragma once

#include <qor/serialize/Export.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace cereal {
namespace encode {

QOR_SERIALIZE_API std::string Base64(unsigned char const* data, unsigned long length);
// Writes the same text to `out` in one write.
QOR_SERIALIZE_API std::ostream& Base64(std::ostream& out, unsigned char const* data, unsigned long length);

} // namespace encode

namespace decode {

// Decodes the next whitespace-delimited word of `in` into `bytes`.
QOR_SERIALIZE_API std::istream& Base64(std::istream& in, std::vector<unsigned char>& bytes);
// Decodes `text`, which may be surrounded by whitespace, into `bytes`.
QOR_SERIALIZE_API std::vector<unsigned char>& Base64(std::string const& text, std::vector<unsigned char>& bytes);
QOR_SERIALIZE_API std::vector<unsigned char> Base64(std::string const& text);

} // namespace decode
} // namespace cereal
