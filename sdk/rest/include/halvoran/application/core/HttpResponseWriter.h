// HttpResponseWriter writes one complete HTTP/1.1 response (status line,
// header lines, empty line, body) onto a caller's std::ostream while it is
// being constructed; the object is then thrown away. The status phrases and
// the media types by file extension come from two constant tables, turned
// into hash maps once per process.
//
// Every response it writes can be framed by a strict client: header names
// must be tokens and values (the content type among them) must not hold a
// control character other than tab (std::invalid_argument otherwise, before
// anything is written); the writer's own Content-Length replaces any the
// caller put in the map, and a caller's Transfer-Encoding is dropped beside
// it; a code outside 100..999 is refused.
// The stream's state is not checked. Any number of threads may write
// responses at once, each on its own stream and header map.
#pragma once

#include <boost/unordered/unordered_map.hpp>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace Halvoran::Application::Core {

// Hash of a header name, blind to the case of ASCII letters.
struct ihash {
    std::size_t operator()(std::string const& text) const;
};

// Equality of header names, blind to letter case.
struct iequal_to {
    bool operator()(std::string const& a, std::string const& b) const;
};

// Header names to values; a name may occur more than once. Its iteration
// order is the order of the header lines and carries no meaning.
using HeaderMap = boost::unordered::unordered_multimap<std::string, std::string, ihash, iequal_to>;

// Adds "Content-Type" when contentType is not empty (a second entry when the
// map has one) and sets "Content-Length", replacing any entry of that name
// and removing "Transfer-Encoding", which must not stand beside it.
void AddDefaultHeaders(HeaderMap& headers, std::uint64_t contentLength, std::string const& contentType);

// Throws std::invalid_argument "Invalid header name" or "Invalid header
// value" for an entry the writer would refuse to write, or for one without a
// name, which the writer skips; so a caller can check before it commits to
// the response.
void CheckHeaders(HeaderMap const& headers);

class HttpResponseWriter {
public:
    // No body; only "Content-Length: 0".
    HttpResponseWriter(std::ostream& os, int code);
    // The body as "text/plain"; the content headers are added to headers.
    HttpResponseWriter(std::ostream& os, HeaderMap& headers, std::string const& body, int code);
    HttpResponseWriter(std::ostream& os, std::string const& body, int code);
    HttpResponseWriter(std::ostream& os, std::string const& body, int code, std::string const& contentType);
    // A copy of headers plus the content headers.
    HttpResponseWriter(std::ostream& os, HeaderMap const& headers, std::string_view const& body, int code,
                       std::string const& contentType);
    // The head of a file response: 200, the media type of the extension and
    // contentLength; the caller writes the file's bytes after it.
    HttpResponseWriter(std::ostream& os, std::uint64_t contentLength, std::string const& extension);

    // For a code without a phrase the body text stands in the status line as
    // the phrase (it must not hold control characters other than tab), and
    // the response ends with "Content-Length: 0" and the empty line.
    void WriteResponse(std::ostream& os, HeaderMap& headers, std::string_view const& body,
                       std::uint64_t contentLength, int code, std::string const& contentType);
    // The extension with or without its leading ".", in any letter case;
    // std::invalid_argument "Unknown file type" when it has no media type.
    void WriteResponse(std::ostream& os, std::string const& extension, std::uint64_t contentLength);
};

// The reason phrase of a status code; empty when the table has none.
std::string_view StatusPhrase(int code);
// The media type of a file extension without its dot, in lower case; empty
// when the table has none.
std::string_view MediaTypeOfExtension(std::string const& extension);

} // namespace Halvoran::Application::Core
