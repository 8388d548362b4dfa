// The texts libqor_protocol reads from its peers: an HTTP response header,
// a WWW-Authenticate challenge (answered once), a server-sent event, a URI,
// a request path with its query, and percent-escaped text. The first byte
// picks the parser.
#include <qor/container/Buffer.h>
#include <qor/protocol/network/Uri.h>
#include <qor/protocol/network/http/Authentication.h>
#include <qor/protocol/network/http/Request.h>
#include <qor/protocol/network/http/ServerSentEvent.h>
#include <qor/protocol/network/http/response/Header.h>
#include <qor/protocol/network/http/uri/Path.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using namespace qor::protocol::network;

void ResponseHeader(std::string text)
{
    auto const header = http::response::Header::Parse(std::make_shared<qor::container::Buffer>(std::move(text)));
    header.GetStatusLine();
    header.GetContentLength();
    header.GetFieldValues("Set-Cookie");
    if (auto const challenge = header.GetField("WWW-Authenticate"))
        http::authentication::ParseField(*challenge, "");
    for (auto const& [name, value] : header.GetFields())
        header.GetField(name);
}

void Challenge(std::string const& text)
{
    auto const scheme = http::authentication::ParseField(text, "session-id");
    if (scheme)
        scheme->CreateRequest(http::Request(http::request::Method::Get, "/index.html", ""), "admin", "secret");
}

void Address(std::string const& text)
{
    Uri const uri(text);
    Uri const copy = uri;
    if (copy.GetHost() != uri.GetHost() || copy.GetPath() != uri.GetPath())
        __builtin_trap();
    uri::Decode(uri::Encode(text));
    uri::Decode(text);
}

void RequestPath(std::string const& text)
{
    http::uri::Path const path(text);
    auto const again = http::uri::Path(path.ToString());
    path.RelativeFrom(again);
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
            ResponseHeader(std::move(text));
            break;
        case 1:
            Challenge(text);
            break;
        case 2:
            http::ServerSentEvent::FromBuffer(text);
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
