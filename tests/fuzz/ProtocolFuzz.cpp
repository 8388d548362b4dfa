// The texts libqor_protocol reads from its peers: an HTTP response, a
// WWW-Authenticate challenge (answered once), a server-sent event, a URI, a
// request path with its query, and percent-escaped text. The first byte
// picks the parser. Beyond not failing, a parsed response keeps a
// three-digit code and exactly the bytes after its empty line as body; an
// answered challenge (with the response's session cookie) writes no line of
// the server's making; an event has a field and no field spans lines; a
// copied URI shows the same components from its own text; decoding undoes
// encoding; a request path starts with its own leading segments, and a path
// relative to a base never leads out of it.
#include <qor/container/Buffer.h>
#include <qor/protocol/network/Uri.h>
#include <qor/protocol/network/http/Authentication.h>
#include <qor/protocol/network/http/Request.h>
#include <qor/protocol/network/http/Response.h>
#include <qor/protocol/network/http/ServerSentEvent.h>
#include <qor/protocol/network/http/response/Header.h>
#include <qor/protocol/network/http/uri/Path.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace qor::protocol::network;

void ResponseHeader(std::string const& text)
{
    auto const response = http::Response::Parse(std::make_shared<qor::container::Buffer>(std::string(text)));
    auto const end = text.find("\r\n\r\n");
    auto const body = response.GetBody();
    if (response.GetStatusCode() < 100 || response.GetStatusCode() > 999 || end == std::string::npos
        || std::string_view(body.data(), body.size()) != std::string_view(text).substr(end + 4))
        __builtin_trap();
    std::ostringstream summary;
    summary << response;

    auto const& header = response.GetHeader();
    header.GetStatusLine();
    header.GetContentLength();
    header.GetFieldValues("Set-Cookie");
    if (auto const challenge = header.GetField("WWW-Authenticate")) {
        // The session cookie as the client takes it: the first Set-Cookie's
        // value between "=" and ";".
        boost::string_view cookie;
        if (auto const cookies = header.GetFieldValues("Set-Cookie"); !cookies.empty()) {
            auto const equals = cookies.front().find('=');
            if (equals != boost::string_view::npos) {
                cookie = cookies.front().substr(equals + 1);
                cookie = cookie.substr(0, cookie.find(';'));
            }
        }
        if (auto const scheme = http::authentication::ParseField(*challenge, cookie)) {
            std::ostringstream wire;
            try {
                wire << scheme->CreateRequest(http::Request(http::request::Method::Get, "/", ""), "admin", "secret");
            } catch (std::invalid_argument const&) {
                __builtin_trap(); // a line break of the server's got past the parser
            }
        }
    }
    for (auto const& [name, value] : header.GetFields())
        header.GetField(name);
}

void Challenge(std::string const& text)
{
    auto const scheme = http::authentication::ParseField(text, "session-id");
    if (!scheme)
        return;
    auto const request =
        scheme->CreateRequest(http::Request(http::request::Method::Get, "/index.html", ""), "admin", "secret");
    std::ostringstream wire;
    try {
        wire << request;
    } catch (std::invalid_argument const&) {
        __builtin_trap(); // ParseField refuses values holding CR or LF
    }
    // The request line, one line per field and the empty line.
    std::size_t lines = 0;
    auto const written = wire.str();
    for (auto at = written.find("\r\n"); at != std::string::npos; at = written.find("\r\n", at + 2))
        ++lines;
    if (lines != request.GetFields().size() + 2)
        __builtin_trap();
}

void Event(std::string const& text)
{
    using Field = http::ServerSentEvent::FieldType;
    auto const event = http::ServerSentEvent::FromBuffer(text);
    bool any = false;
    for (auto type : {Field::Event, Field::Data, Field::Id, Field::Retry}) {
        if (!event.HasField(type))
            continue;
        any = true;
        if (event.GetField(type).find('\n') != std::string::npos)
            __builtin_trap();
    }
    if (!any)
        __builtin_trap();
}

void Address(std::string const& text)
{
    if (text.find('%') == std::string::npos && uri::Decode(uri::Encode(text)) != text)
        __builtin_trap();
    Uri const uri(text);
    Uri const copy = uri;
    for (auto [part, copied] : {std::pair{uri.GetScheme(), copy.GetScheme()}, {uri.GetUser(), copy.GetUser()},
                                {uri.GetPass(), copy.GetPass()}, {uri.GetHost(), copy.GetHost()},
                                {uri.GetQuery(), copy.GetQuery()}, {uri.GetFragment(), copy.GetFragment()}}) {
        if (part != copied || (!part.empty() && part.data() == copied.data()))
            __builtin_trap();
    }
    if (copy.GetPath() != uri.GetPath() || copy.GetPort() != uri.GetPort())
        __builtin_trap();
    uri::Decode(text);
}

// Whether a printed relative path, joined to a place as callers join it,
// leads out of that place once the file system's rules normalise the join.
bool Climbs(std::string const& printed)
{
    std::filesystem::path const place("/base/place");
    auto const joined = std::filesystem::path(place.string() + printed).lexically_normal();
    return std::mismatch(place.begin(), place.end(), joined.begin(), joined.end()).first != place.end();
}

// A relative path is refused or stays inside its base.
void Relative(http::uri::Path const& path, http::uri::Path const& base)
{
    try {
        if (Climbs(path.RelativeFrom(base).ToString()))
            __builtin_trap();
    } catch (std::runtime_error const&) {
    }
}

void RequestPath(std::string const& text)
{
    http::uri::Path const path(text);
    // A path starts with its leading segments; relative to itself nothing is
    // left but its extension, except that the root is the base of every
    // path, itself included.
    bool const root = path.Size() == 1 && path.At(0) == "/";
    if (path.Size() == 0 || !path.StartsWith(path))
        __builtin_trap();
    try {
        if (path.RelativeFrom(path).Size() != (root ? 1u : 0u))
            __builtin_trap();
    } catch (std::runtime_error const&) {
        // refused: the extension alone climbs ("/a..")
    }
    if (path.Size() > 1 && !path.StartsWith(path.Subpath(0, path.Size() / 2)))
        __builtin_trap();
    auto const again = http::uri::Path(path.ToString());
    for (auto const& base : {path, again, http::uri::Path("/"), path.Subpath(0, 0)})
        Relative(path, base);
    if (path.Size() > 0)
        path.Subpath(0, path.Size() - 1);
    http::uri::Query const query(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::string text(reinterpret_cast<char const*>(data) + 1, size - 1);
    try {
        switch (data[0] % 6) {
        case 0:
            ResponseHeader(text);
            break;
        case 1:
            Challenge(text);
            break;
        case 2:
            Event(text);
            break;
        case 3:
            Address(text);
            break;
        case 4:
            RequestPath(text);
            break;
        default:
            uri::Decode(text);
            break;
        }
    } catch (std::runtime_error const&) {
    } catch (std::logic_error const&) {
        // std::invalid_argument and std::out_of_range of the documented failures.
    }
    return 0;
}
