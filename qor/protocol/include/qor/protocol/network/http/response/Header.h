// response::Header: the status line and header fields of an HTTP response,
// parsed from the text up to and including its empty line.
//
// Field names are matched without regard to ASCII case and keep the case in
// which they were received; values lose the white space around them. A repeated field keeps its last value, except
// Set-Cookie, of which every line is kept (GetFieldValues).
//
// Move-only; a moved-from header may only be destroyed or assigned to. Not
// synchronised.
#pragma once

#include <qor/protocol/Export.h>

#include <boost/optional.hpp>
#include <boost/utility/string_view.hpp>

#include <map>
#include <memory>
#include <vector>

namespace qor::container {
class Buffer;
}

namespace qor::protocol::network::http::response {

class QOR_PROTOCOL_API Header {
public:
    class Impl;

    // Throws std::invalid_argument for an empty text ("Response can't be
    // empty"), a line not ended by CR LF or a missing empty line ("Parse
    // error in the CLRF in the status line: " or "... in the headers: " and
    // the text), a field line without ':' ("Parse error in the header
    // fields: " and the text), a status code that is not a number from 100
    // to 999 ("Status code could not be converted: " and the reason) and
    // Content-Length lines of different values ("Conflicting Content-Length
    // values: " and the two).
    static Header Parse(std::shared_ptr<qor::container::Buffer> buffer);

    explicit Header(std::unique_ptr<Impl> impl) noexcept;
    Header(Header&& other) noexcept;
    Header& operator=(Header&& other) noexcept;
    ~Header();

    unsigned short GetStatusCode() const noexcept;
    // The first line without its CR LF.
    boost::string_view GetStatusLine() const noexcept;
    // The (last) value of the field `name`, whatever its letter case.
    boost::optional<boost::string_view> GetField(boost::string_view name) const;
    // Every value of the field `name`, in the order received.
    std::vector<boost::string_view> GetFieldValues(boost::string_view name) const;
    // Name to (last) value, compared byte for byte as received. The views
    // live as long as the header.
    std::map<boost::string_view, boost::string_view> GetFields() const;
    // Content-Length read as a decimal int; -1 when absent or unreadable.
    int GetContentLength() const noexcept;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace qor::protocol::network::http::response
