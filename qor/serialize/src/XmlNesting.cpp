/*
 * Scans XML text for elements nested deeper than a limit and throws cereal::Exception when it
 * finds them, without parsing the text fully. Opening tags that are not self-closing raise the
 * depth and closing tags lower it. Comments, CDATA, processing instructions and declarations are
 * skipped whole. With limit 2, "<a><b><c/></b></a>" passes, but "<a><b><c>" throws at "<c>".
 */
#include <qor/serialize/XmlNesting.h>

#include <cereal/details/helpers.hpp>

#include <string>

namespace qor::serialize {

void CheckXmlNesting(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    std::size_t pos = 0;
    // Moves past the next `end`; false when the text ends first.
    auto skipPast = [&](std::string_view end) {
        auto const found = text.find(end, pos);
        pos = found == std::string_view::npos ? text.size() : found + end.size();
        return found != std::string_view::npos;
    };
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        auto const rest = text.substr(pos);
        if (rest.starts_with("<!--")) {
            pos += 4;
            skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            pos += 9;
            skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            pos += 2;
            skipPast("?>");
        } else if (rest.starts_with("<!")) {
            skipPast(">");
        } else if (rest.starts_with("</")) {
            // A stray closing tag at depth zero leaves it at zero, because the unsigned count
            // cannot go below that.
            depth -= depth > 0 ? 1 : 0;
            skipPast(">");
        } else {
            // An opening tag: find its end outside quoted attribute values.
            ++pos;
            char quote = 0;
            bool selfClosing = false;
            for (; pos < text.size(); ++pos) {
                char const c = text[pos];
                if (quote != 0) {
                    // A ">" inside a quoted attribute value does not end the tag.
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    selfClosing = text[pos - 1] == '/';
                    break;
                }
            }
            // A tag cut off by the end of the text still counts.
            if (!selfClosing && ++depth > limit)
                throw cereal::Exception("XML Parsing failed - elements nested deeper than " + std::to_string(limit) +
                                        " levels");
        }
    }
}

} // namespace qor::serialize
