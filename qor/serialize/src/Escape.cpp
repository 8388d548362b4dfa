/*
 * Escapes text for JSON and XML through one shared Append loop. Append scans the text once and
 * copies runs of characters that need no escape in single appends. JSON escaping covers quote,
 * backslash, solidus, angle brackets and every control character, while bytes from 0x20 up,
 * including UTF-8 sequences, pass unchanged. XML escaping turns the five markup characters into
 * entities. The stream and by-value overloads build a string through the appending forms.
 */
#include <qor/serialize/Escape.h>

#include <ostream>
#include <string_view>

namespace cereal {
namespace {

constexpr char HexDigits[] = "0123456789abcdef";

// The escape of `c` in a JSON string, or an empty view when it stands as is.
std::string_view JsonEscape(unsigned char c, char (&scratch)[6])
{
    switch (c) {
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\f': return "\\f";
    case '\r': return "\\r";
    case '"': return "\\\"";
    case '/': return "\\/";
    case '<': return "\\u003c";
    case '>': return "\\u003e";
    case '\\': return "\\\\";
    default:
        break;
    }
    // Bytes from 0x20 up, including 0x7F and UTF-8 bytes from 0x80, need no escape.
    if (c >= 0x20)
        return {};
    // Other control characters are not allowed raw inside a JSON string.
    scratch[0] = '\\';
    scratch[1] = 'u';
    scratch[2] = '0';
    scratch[3] = '0';
    scratch[4] = HexDigits[c >> 4];
    scratch[5] = HexDigits[c & 0xF];
    return {scratch, 6};
}

std::string_view XmlEscape(char c)
{
    switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return {};
    }
}

// Appends `text` to `out`, escaping each character that `escape` names,
// copying runs of plain characters at once.
template <class Escape>
void Append(boost::string_view text, std::string& out, Escape escape)
{
    // plain is the start of the run of characters not yet copied.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string_view const replacement = escape(text[i]);
        if (replacement.empty())
            continue;
        // For "a<b" in XML, i = 1 appends "a", then "&lt;", and plain becomes 2.
        out.append(text.data() + plain, i - plain);
        out.append(replacement);
        plain = i + 1;
    }
    // Copies the last plain run, which is the whole text when nothing needed escaping.
    out.append(text.data() + plain, text.size() - plain);
}

} // namespace

std::string& ToJson(boost::string_view text, std::string& out)
{
    // scratch outlives the Append loop, which uses each escape before the next call overwrites it.
    char scratch[6];
    // Reserves room for the text and its two quotes. Escapes may still grow the string beyond
    // that.
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    // The cast keeps bytes above 0x7F from turning negative, so they compare as at least 0x20.
    Append(text, out, [&scratch](char c) { return JsonEscape(static_cast<unsigned char>(c), scratch); });
    out.push_back('"');
    return out;
}

void ToJson(boost::string_view text, std::ostream& out)
{
    // The escaped text is built first, so the stream receives a single write.
    std::string const escaped = ToJson(text);
    out.write(escaped.data(), static_cast<std::streamsize>(escaped.size()));
}

std::string ToJson(boost::string_view text)
{
    std::string out;
    ToJson(text, out);
    return out;
}

std::string& ToXml(boost::string_view text, std::string& out)
{
    // No quotes are added, so the text size alone is reserved.
    out.reserve(out.size() + text.size());
    Append(text, out, XmlEscape);
    return out;
}

void ToXml(boost::string_view text, std::ostream& out)
{
    std::string const escaped = ToXml(text);
    out.write(escaped.data(), static_cast<std::streamsize>(escaped.size()));
}

std::string ToXml(boost::string_view text)
{
    std::string out;
    ToXml(text, out);
    return out;
}

} // namespace cereal
