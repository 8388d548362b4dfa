/*
 * Builds HTTP/1.1 responses onto a stream. Every constructor funnels into WriteResponse, which
 * validates the status code, adds Content-Type and Content-Length to the header map, checks header
 * names and values, and then writes the status line, headers, blank line and body. Reason phrases
 * and file-extension media types come from two static tables, loaded once into a lookup that is
 * built on first use. ihash and iequal_to compare header names without regard to case.
 */
#include "halvoran/application/core/HttpResponseWriter.h"

#include <boost/algorithm/string/predicate.hpp>

#include <algorithm>
#include <cctype>
#include <locale>
#include <ostream>
#include <stdexcept>

namespace Halvoran::Application::Core {

namespace {

struct CodeEntry {
    int code;
    char const* phrase;
};

// HTTP and RTSP status codes. 207 is here so that a multi-status answer is a
// complete response like any other.
constexpr CodeEntry sg_Codes[] = {
    {100, "Continue"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {204, "No Content"},
    {207, "Multi-Status"},
    {250, "Low on Storage Space"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Time - out"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Request Entity Too Large"},
    {414, "Request - URI Too Large"},
    {415, "Unsupported Media Type"},
    {451, "Parameter Not Understood"},
    {452, "Conference Not Found"},
    {453, "Not Enough Bandwidth"},
    {454, "Session Not Found"},
    {455, "Method Not Valid in This State"},
    {456, "Header Field Not Valid for Resource"},
    {457, "Invalid Range"},
    {458, "Parameter Is Read - Only"},
    {459, "Aggregate operation not allowed"},
    {460, "Only aggregate operation allowed"},
    {461, "Unsupported transport"},
    {462, "Destination unreachable"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Time - out"},
    {505, "HTTP Version not supported"},
};

struct TypeEntry {
    char const* extension;
    char const* mediaType;
};

// Extensions are matched lowercase and without the dot; the file form of WriteResponse lowers and
// strips the caller's text first.
constexpr TypeEntry sg_Types[] = {
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"gif", "image/gif"},
    {"js", "application/javascript"},
    {"css", "text/css"},
    {"html", "text/html"},
    {"htm", "text/html"},
    {"bmp", "image/bmp"},
    {"png", "image/png"},
    {"woff", "image/woff"},
    {"map", "application/octet-stream"},
    {"gz", "application/gzip"},
};

// Holds both tables as hash maps. It is built on the first Instance call as a function-local
// static and only read afterwards, so the string views handed out stay valid for the program's
// life.
class HttpCodeLookup {
public:
    static HttpCodeLookup const& Instance()
    {
        static HttpCodeLookup const sg_Lookup;
        return sg_Lookup;
    }

    boost::unordered_map<int, std::string> phrases;
    boost::unordered_map<std::string, std::string> mediaTypes;

private:
    HttpCodeLookup()
    {
        for (auto const& entry : sg_Codes)
            phrases.emplace(entry.code, entry.phrase);
        for (auto const& entry : sg_Types)
            mediaTypes.emplace(entry.extension, entry.mediaType);
    }
};

// RFC 9110 token characters.
bool IsTokenChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Field values and reason phrases may hold tab, space, visible ASCII and
// bytes above 127, never another control character.
bool IsTextChar(char c)
{
    auto const byte = static_cast<unsigned char>(c);
    // For example, tab and 0x80 pass, while CR, LF, NUL and DEL (0x7f) fail.
    return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
}

// The writer skips an entry without a name; a caller's check refuses it,
// as that header would be lost.
void CheckEntries(HeaderMap const& headers, bool skipEmptyNames)
{
    for (auto const& [name, value] : headers) {
        // An empty name passes all_of trivially, so with skipEmptyNames it is let through here and
        // dropped at write time.
        if ((name.empty() && !skipEmptyNames) || !std::ranges::all_of(name, IsTokenChar))
            throw std::invalid_argument("Invalid header name");
        // A value may hold obs-text and tabs; a strict client refuses any
        // other control character, not only those that end the line.
        if (!std::ranges::all_of(value, IsTextChar))
            throw std::invalid_argument("Invalid header value");
    }
}

} // namespace

// Public form of the check; unlike the writer's own check, it also throws on an empty header name.
void CheckHeaders(HeaderMap const& headers)
{
    CheckEntries(headers, false);
}

// Lowercases each byte before mixing it in, so names that differ only in ASCII case hash the same,
// which lets iequal_to find them in one bucket.
std::size_t ihash::operator()(std::string const& text) const
{
    constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    std::uint64_t h = 0;
    for (char c : text) {
        std::uint64_t k = static_cast<std::uint64_t>(std::tolower(static_cast<unsigned char>(c))) * m;
        k ^= k >> 47;
        k *= m;
        h ^= k;
        h *= m;
        h += 0xe6546b64;
    }
    return static_cast<std::size_t>(h);
}

bool iequal_to::operator()(std::string const& a, std::string const& b) const
{
    // Compares using the case rules of the global locale.
    return boost::algorithm::iequals(a, b, std::locale());
}

void AddDefaultHeaders(HeaderMap& headers, std::uint64_t contentLength, std::string const& contentType)
{
    // An empty content type adds no Content-Type header, as with the constructor that takes only a
    // status code.
    if (!contentType.empty())
        headers.emplace("Content-Type", contentType);
    // Two lengths, or a transfer coding beside the length, would make the
    // response ambiguous; strict clients refuse it.
    headers.erase("Content-Length");
    headers.erase("Transfer-Encoding");
    // The length is always set, for example "0" for a response with no body.
    headers.emplace("Content-Length", std::to_string(contentLength));
}

std::string_view StatusPhrase(int code)
{
    auto const& phrases = HttpCodeLookup::Instance().phrases;
    auto const found = phrases.find(code);
    // An unknown code yields an empty view, which WriteResponse takes as the cue to use the body
    // as the phrase.
    return found == phrases.end() ? std::string_view() : std::string_view(found->second);
}

std::string_view MediaTypeOfExtension(std::string const& extension)
{
    auto const& types = HttpCodeLookup::Instance().mediaTypes;
    auto const found = types.find(extension);
    return found == types.end() ? std::string_view() : std::string_view(found->second);
}

// Writes a response with no body; a known code such as 404 gives only "Content-Length: 0" and no
// Content-Type.
HttpResponseWriter::HttpResponseWriter(std::ostream& os, int code)
{
    HeaderMap headers;
    WriteResponse(os, headers, {}, 0, code, {});
}

// The caller's map is passed straight through, so it comes back holding the added Content-Length
// and Content-Type.
HttpResponseWriter::HttpResponseWriter(std::ostream& os, HeaderMap& headers, std::string const& body, int code)
{
    WriteResponse(os, headers, body, body.size(), code, "text/plain");
}

HttpResponseWriter::HttpResponseWriter(std::ostream& os, std::string const& body, int code)
    : HttpResponseWriter(os, body, code, "text/plain")
{
}

HttpResponseWriter::HttpResponseWriter(std::ostream& os, std::string const& body, int code,
                                       std::string const& contentType)
{
    HeaderMap headers;
    WriteResponse(os, headers, body, body.size(), code, contentType);
}

// Works on a copy, leaving the caller's const map unchanged.
HttpResponseWriter::HttpResponseWriter(std::ostream& os, HeaderMap const& headers, std::string_view const& body,
                                       int code, std::string const& contentType)
{
    HeaderMap copy = headers;
    WriteResponse(os, copy, body, body.size(), code, contentType);
}

// Writes only the 200 head for a file of contentLength bytes; no body bytes are written here.
HttpResponseWriter::HttpResponseWriter(std::ostream& os, std::uint64_t contentLength, std::string const& extension)
{
    WriteResponse(os, extension, contentLength);
}

void HttpResponseWriter::WriteResponse(std::ostream& os, HeaderMap& headers, std::string_view const& body,
                                       std::uint64_t contentLength, int code, std::string const& contentType)
{
    // Checked before anything is added or written, so 99 or 1000 throws with the map and stream
    // untouched.
    if (code < 100 || code > 999)
        throw std::invalid_argument("Invalid status code");
    // The caller's map gets the content headers whatever the code.
    AddDefaultHeaders(headers, contentLength, contentType);
    auto const phrase = StatusPhrase(code);
    std::string head = "HTTP/1.1 " + std::to_string(code) + ' ';
    // A code missing from the table, such as 299 with body "Custom", gives "HTTP/1.1 299 Custom"
    // followed only by Content-Length: 0; the map's other headers are not written.
    if (phrase.empty()) {
        // The body is the phrase; nothing else follows, so the length is 0.
        if (!std::ranges::all_of(body, IsTextChar))
            throw std::invalid_argument("Invalid status phrase");
        head.append(body);
        head += "\r\nContent-Length: 0\r\n\r\n";
        os.write(head.data(), static_cast<std::streamsize>(head.size()));
        return;
    }
    // Runs after the defaults are added, so they are checked too, and before any write, so a bad
    // header throws with nothing sent.
    CheckEntries(headers, true);
    head.append(phrase);
    head += "\r\n";
    for (auto const& [name, value] : headers) {
        if (name.empty())
            continue;
        head += name;
        head += ": ";
        head += value;
        head += "\r\n";
    }
    head += "\r\n";
    os.write(head.data(), static_cast<std::streamsize>(head.size()));
    if (!body.empty())
        os.write(body.data(), static_cast<std::streamsize>(body.size()));
}

void HttpResponseWriter::WriteResponse(std::ostream& os, std::string const& extension, std::uint64_t contentLength)
{
    // ".PNG" becomes "png" before the lookup.
    std::string key = extension.starts_with('.') ? extension.substr(1) : extension;
    for (auto& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto const mediaType = MediaTypeOfExtension(key);
    // An extension missing from the table throws before anything is written.
    if (mediaType.empty())
        throw std::invalid_argument("Unknown file type");
    HeaderMap headers;
    WriteResponse(os, headers, {}, contentLength, 200, std::string(mediaType));
}

} // namespace Halvoran::Application::Core
