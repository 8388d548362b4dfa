// The nesting check for XML text from outside, run before the text reaches
// cereal's XML input archive: its parser (rapidxml) descends by recursion,
// once per element level, while the archive is being built, so deep enough
// input would exhaust the stack before any caller's code runs. (The JSON
// archive parses iteratively; see JsonArchive.h.)
#pragma once

#include <qor/serialize/Export.h>

#include <cstddef>
#include <string_view>

namespace qor::serialize {

inline constexpr std::size_t MaxXmlNesting = 1024;

// One linear pass over `text` counting open elements (comments, CDATA,
// processing instructions, declarations and quoted attribute values are
// skipped; a closing tag closes whatever is open, as the parser does). Throws
// cereal::Exception "XML Parsing failed - elements nested deeper than <limit>
// levels" when more than `limit` are open at once. Text the parser would
// refuse anyway may pass.
QOR_SERIALIZE_API void CheckXmlNesting(std::string_view text, std::size_t limit = MaxXmlNesting);

} // namespace qor::serialize
