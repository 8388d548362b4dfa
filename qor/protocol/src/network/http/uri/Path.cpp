/*
 * Parses a URI path into segments, a query and an extension. Segments splits on '/', drops empty
 * pieces and any '?' suffix, and cuts the last segment at its first dot. An empty path is
 * represented by the single segment "/". The extension is taken from the first dot after the last
 * slash. RelativeFrom strips the segments a path shares with a base, and Checked rejects a result
 * that would climb above that base.
 */
#include "qor/protocol/network/http/uri/Path.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace qor::protocol::network::http::uri {

namespace {

std::map<std::string, std::string> ParseParams(std::string const& text)
{
    auto const question = text.find('?');
    // Without a '?' the whole text is read as pairs. A path such as "/a/b" holds no '=', so it
    // yields no parameters.
    std::istringstream pairs(question == std::string::npos ? text : text.substr(question + 1));
    std::map<std::string, std::string> parameters;
    for (std::string pair; std::getline(pairs, pair, '&');) {
        std::istringstream fields(pair);
        std::string key, value;
        std::getline(fields, key, '=');
        // For "x=1&y&z=2=3" this gives x→1 and z→2: a pair without '=' is dropped, and the value
        // stops at a second '='. With duplicate keys, emplace keeps the first.
        if (std::getline(fields, value, '='))
            parameters.emplace(std::move(key), std::move(value));
    }
    return parameters;
}

std::vector<std::string> Segments(std::string const& text)
{
    std::vector<std::string> segments;
    std::istringstream pieces(text);
    for (std::string piece; std::getline(pieces, piece, '/');) {
        if (piece.empty())
            continue;
        auto const question = piece.find('?');
        // For "/a//b.json?x=1" the pieces are "a" and "b.json", and the last is then cut at its
        // dot, giving [a, b].
        segments.push_back(question == std::string::npos ? piece : piece.substr(0, question));
    }
    if (segments.empty())
        segments.emplace_back("/");
    else
        segments.back() = segments.back().substr(0, segments.back().find('.'));
    return segments;
}

std::string Extension(std::string const& text)
{
    auto part = text.substr(0, text.find('?'));
    if (auto const slash = part.rfind('/'); slash != std::string::npos)
        part = part.substr(slash);
    auto const dot = part.find('.');
    // For "/a/b.tar.gz?x" this returns ".tar.gz", because the cut is at the first dot after the
    // last slash.
    return dot == std::string::npos ? std::string() : part.substr(dot);
}

// Callers join a relative path to the base's place (a folder, a route), so
// it is judged as printed: the extension may make a last ".." of its own, and
// an empty segment collapses when joined, so it is no step down.
Path Checked(Path relative)
{
    auto const printed = relative.ToString();
    long depth = 0;
    std::istringstream pieces(printed);
    for (std::string piece; std::getline(pieces, piece, '/');) {
        // Each piece of the printed path moves the depth: "/a/../.." scores 0, 1, 0, -1 and throws
        // at the final "..".
        depth += piece == ".." ? -1 : piece.empty() || piece == "." ? 0 : 1;
        if (depth < 0)
            throw std::runtime_error("Relative path climbs above its base");
    }
    return relative;
}

[[noreturn]] void NoCommonRoot()
{
    throw std::runtime_error("No commom root");
}

} // namespace

Query::Query(std::string const& text) : parameters_(ParseParams(text)) {}

bool Query::HasParam(std::string const& key) const
{
    return parameters_.contains(key);
}

std::string Query::GetParam(std::string const& key) const
{
    // at() throws std::out_of_range for a missing key; call HasParam first.
    return parameters_.at(key);
}

bool Query::operator==(Query const& other) const
{
    return parameters_ == other.parameters_;
}

Path::Path(std::string const& text) : segments_(Segments(text)), query_(text), extension_(Extension(text)) {}

Path::Path(std::vector<std::string> segments, std::string extension)
    : segments_(std::move(segments)),
      query_(segments_.empty() ? std::string() : segments_.back()),
      extension_(std::move(extension))
{
}

bool Path::StartsWith(Path const& other) const
{
    if (other.Size() > Size())
        return false;
    // A root or empty path is a prefix of every path.
    if (other.IsRoot() || other.segments_.empty())
        return true;
    return std::equal(other.segments_.begin(), other.segments_.end(), segments_.begin());
}

Path Path::Subpath(std::size_t start, std::size_t end) const
{
    if (start >= Size())
        throw std::out_of_range("start index is greater than max number of parts");
    if (end != std::string::npos && end >= Size())
        throw std::out_of_range("end index is greater than max number of parts");
    // Indices are inclusive, and a single-segment result is rebuilt from that segment's text
    // without this path's extension. With segments [a, b, c], Subpath(1) gives [b, c] plus the
    // extension and Subpath(0, 1) gives [a, b].
    if (start == end)
        return Path(segments_[start]);
    if (end != std::string::npos && start > end)
        throw std::length_error("cannot create std::vector larger than max_size()");
    auto const last = end == std::string::npos ? segments_.end() : segments_.begin() + static_cast<long>(end) + 1;
    return Path(std::vector<std::string>(segments_.begin() + static_cast<long>(start), last), extension_);
}

Path Path::RelativeFrom(Path const& base) const
{
    if (base.IsRoot())
        return Checked(*this);
    if (base.Size() > Size())
        NoCommonRoot();
    // The same segments leave only the extension, so the result prints as "/" plus the extension.
    if (base.segments_ == segments_)
        return Checked(Path({}, extension_));
    if (base.segments_.empty())
        NoCommonRoot();
    // shared counts matching leading segments only, and the base's unmatched rest is ignored. Base
    // /api/v1 with /api/v1/users.json gives [users] and prints "/users.json". Base /api/v2 with
    // /api/v1/x gives [v1, x].
    auto const mismatch = std::mismatch(base.segments_.begin(), base.segments_.end(), segments_.begin());
    auto const shared = static_cast<std::size_t>(mismatch.first - base.segments_.begin());
    if (shared == 0)
        NoCommonRoot();

    return Checked(Path(std::vector<std::string>(segments_.begin() + static_cast<long>(shared), segments_.end()),
                        extension_));
}

std::string Path::ToString() const
{
    // [a, b] with ".json" prints "/a/b.json".
    if (IsRoot())
        return "/" + extension_;
    std::string text("/");
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        if (i > 0)
            text += '/';
        text += segments_[i];
    }
    return text + extension_;
}

bool Path::operator==(Path const& other) const
{
    // The query takes part in equality, so the same path with different parameters compares
    // unequal.
    return segments_ == other.segments_ && query_ == other.query_ && extension_ == other.extension_;
}

} // namespace qor::protocol::network::http::uri
