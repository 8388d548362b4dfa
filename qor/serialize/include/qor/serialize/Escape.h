// Escaping of texts for JSON (quoted) and XML (unquoted).
//
// ToJson writes every control character as an escape, so its output is
// always a valid JSON string for UTF-8 input. Re-entrant; never fails but on
// exhausted memory.
#pragma once

#include <qor/serialize/Export.h>

#include <boost/utility/string_view.hpp>

#include <iosfwd>
#include <string>

namespace cereal {

// Appends the quoted, escaped text to `out`.
QOR_SERIALIZE_API std::string& ToJson(boost::string_view text, std::string& out);
QOR_SERIALIZE_API void ToJson(boost::string_view text, std::ostream& out);
QOR_SERIALIZE_API std::string ToJson(boost::string_view text);

// Appends the escaped text to `out`, without quotes.
QOR_SERIALIZE_API std::string& ToXml(boost::string_view text, std::string& out);
QOR_SERIALIZE_API void ToXml(boost::string_view text, std::ostream& out);
QOR_SERIALIZE_API std::string ToXml(boost::string_view text);

} // namespace cereal
