/*
 * Maps a file extension to a MIME type through a fixed table, with application/octet-stream for
 * any extension the table does not list.
 */
#include "qor/protocol/network/http/Mime.h"

#include <unordered_map>

namespace qor::protocol::network::http::mime {

namespace {

std::unordered_map<std::string, std::string> const MimetypeMap{
    {"css", "text/css"},
    {"html", "text/html"},
    {"ico", "image/x-icon"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"js", "application/javascript"},
    {"json", "application/json"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"woff", "application/x-font-woff"},
    {"zip", "application/zip"},
};

std::string const FallbackMimetype("application/octet-stream");

} // namespace

std::string const& FromExtension(std::string const& extension)
{
    // A leading dot is dropped and the match is case-sensitive: ".png" and "png" give image/png,
    // "PNG" the fallback.
    auto const key = extension.starts_with('.') ? extension.substr(1) : extension;
    auto const found = MimetypeMap.find(key);
    return found == MimetypeMap.end() ? FallbackMimetype : found->second;
}

} // namespace qor::protocol::network::http::mime
