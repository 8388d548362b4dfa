// Request targets for routing: Path splits '/data/file.json?x=1' into the
// segments "data" and "file", the extension ".json" and the query x=1, and
// compares, cuts and relates paths by their segments. Query holds the
// parameters of a query text. Nothing is percent-decoded.
//
// Plain values: copy and move freely; not synchronised.
#pragma once

#include <qor/protocol/Export.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace qor::protocol::network::http::uri {

class QOR_PROTOCOL_API Query {
public:
    // The parameters after the first '?' (all of the text without one),
    // "key=value" pairs joined by '&'. A pair needs a '=' and a character
    // after it; the first of a repeated key wins.
    explicit Query(std::string const& text);

    bool HasParam(std::string const& key) const;
    // std::out_of_range "map::at" when absent.
    std::string GetParam(std::string const& key) const;

    bool operator==(Query const& other) const;
    bool operator!=(Query const& other) const { return !(*this == other); }

private:
    std::map<std::string, std::string> parameters_;
};

class QOR_PROTOCOL_API Path {
public:
    // The non-empty pieces between '/' (the root is the one segment "/"),
    // each cut at a '?'; the last one loses its extension.
    explicit Path(std::string const& text);
    // The query is read from the last segment.
    Path(std::vector<std::string> segments, std::string extension);

    std::size_t Size() const noexcept { return segments_.size(); }
    // Unchecked: `index` must be below Size().
    std::string& operator[](std::size_t index) { return segments_[index]; }
    // std::out_of_range when `index` is not below Size().
    std::string const& At(std::size_t index) const { return segments_.at(index); }

    // Whether `other`'s segments begin this path; the root begins every path.
    bool StartsWith(Path const& other) const;
    // Segments `start` to `end`, both included (`end` npos: to the last one),
    // with this path's extension. std::out_of_range for an index not below
    // Size(), std::length_error when `start` is above `end`.
    Path Subpath(std::size_t start, std::size_t end) const;
    // The segments after those shared with `base`, with this path's
    // extension. std::runtime_error "No commom root" when the first segments
    // differ or `base` is longer; "Relative path climbs above its base" when
    // the printed result would lead out of `base` (empty segments count as
    // no step, ".." as one up, also when the extension makes it).
    Path RelativeFrom(Path const& base) const;

    // "/", the segments joined by '/', the extension.
    std::string ToString() const;
    Query GetQuery() const { return query_; }
    std::string const& GetExtension() const noexcept { return extension_; }

    bool operator==(Path const& other) const;
    bool operator!=(Path const& other) const { return !(*this == other); }

private:
    bool IsRoot() const noexcept { return segments_.size() == 1 && segments_.front() == "/"; }

    std::vector<std::string> segments_;
    Query query_;
    std::string extension_;
};

} // namespace qor::protocol::network::http::uri
