// Uri: an absolute URI of the shape
//   scheme "://" [user ":" password "@"] host [":" port] [path] ["?" query] ["#" fragment]
// split once, on construction, into its components. Components are views of
// the URI's own text, neither decoded nor case-folded; no default ports, no
// bracketed IPv6 hosts. uri::Encode and uri::Decode convert to and from
// percent-escaped text.
//
// A plain value: copies and moves keep their views on their own text.
#pragma once

#include <qor/protocol/Export.h>

#include <boost/utility/string_view.hpp>

#include <cstdint>
#include <string>

namespace qor::protocol::network {

class QOR_PROTOCOL_API Uri {
public:
    // Throws std::invalid_argument "Failed to parse the URI" (empty text, or
    // nothing after the scheme's ':'), "URI failed to parse the authority"
    // (no "://"), "stol" (a port without digits), std::out_of_range "stol"
    // and std::runtime_error "Failed to parse port: Port value N not
    // allowed" for a port outside 1 to 65535.
    Uri(std::string text);

    boost::string_view GetScheme() const noexcept { return View(scheme_); }
    // Empty unless the user information holds a ':'.
    boost::string_view GetUser() const noexcept { return View(user_); }
    boost::string_view GetPass() const noexcept { return View(password_); }
    boost::string_view GetHost() const noexcept { return View(host_); }
    // 0 when the URI names no port.
    unsigned short GetPort() const noexcept { return port_; }
    // "/" when the URI has no path.
    boost::string_view GetPath() const noexcept;
    boost::string_view GetQuery() const noexcept { return View(query_); }
    boost::string_view GetFragment() const noexcept { return View(fragment_); }

private:
    // Offsets rather than views, so that copies and moves stay valid.
    struct Span {
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };

    Span ToSpan(boost::string_view component) const noexcept;
    boost::string_view View(Span span) const noexcept { return {text_.data() + span.offset, span.size}; }

    std::string text_;
    Span scheme_;
    Span user_;
    Span password_;
    Span host_;
    unsigned short port_ = 0;
    Span path_;
    Span query_;
    Span fragment_;
};

namespace uri {

// Percent-encodes every byte but letters, digits and # % & - . / : = ? @ _ ~
// (upper-case hexadecimal). A '%' is kept, so escapes stay as they are.
QOR_PROTOCOL_API std::string Encode(boost::string_view text);
// "+" becomes a space and "%XY" the byte 0xXY. Throws std::invalid_argument
// "stoul" for a '%' not followed by a hexadecimal digit.
QOR_PROTOCOL_API std::string Decode(boost::string_view text);

} // namespace uri
} // namespace qor::protocol::network
