// Request: an HTTP/1.1 request value (method, target, header fields, body)
// and its exact wire text.
//
// The wire text is the request line, the fields in byte order of their names
// and the body, with nothing added: no Host, no Content-Length. A path, field
// name or field value holding CR or LF is refused when the text is written,
// so a request can never carry a line of its own making.
//
// A plain value: copies never share state; not synchronised.
#pragma once

#include <qor/protocol/Export.h>
#include <qor/type/Strings.h>

#include <boost/utility/string_view.hpp>

#include <iosfwd>
#include <map>
#include <memory>
#include <string>

namespace qor::protocol::network::http {

namespace request {

enum class Method : int {
    Options = 0,
    Get = 1,
    Head = 2,
    Post = 3,
    Put = 4,
    Delete = 5,
    Trace = 6,
    Connect = 7,
};

namespace fields {

// Accept: text/plain, Accept-Charset: utf-8, Connection: keep-alive.
QOR_PROTOCOL_API std::map<std::string, std::string> const& Default();

} // namespace fields
} // namespace request

class QOR_PROTOCOL_API Request {
public:
    using Fields = std::map<std::string, std::string>;

    // GET, empty path and body, no fields.
    Request();
    // The default fields.
    Request(request::Method method, std::string path, std::string body);
    Request(request::Method method, std::string path, std::string body, Fields fields);
    Request(Request const& other);
    // Leaves `other` equal to Request().
    Request(Request&& other) noexcept;
    Request& operator=(Request other) noexcept;
    ~Request();

    friend void swap(Request& a, Request& b) noexcept { a.impl_.swap(b.impl_); }

    request::Method GetMethod() const noexcept;
    void SetMethod(request::Method method) noexcept;
    // Valid until the request changes or dies.
    boost::string_view GetPath() const noexcept;
    void SetPath(std::string path) noexcept;
    boost::string_view GetBody() const noexcept;
    void SetBody(std::string body) noexcept;

    // Names are compared byte for byte: "accept" and "Accept" are two fields.
    Fields const& GetFields() const noexcept;
    bool HasField(std::string const& name) const;
    void SetField(std::string const& name, std::string const& value);
    void RemoveField(std::string const& name);

    // True when path, body and fields are all empty, whatever the method.
    explicit operator bool() const noexcept;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// Also reachable by its qualified name, not only through argument lookup.
void swap(Request& a, Request& b) noexcept;

// Writes the wire text. Nothing is written when the method is unknown
// (std::invalid_argument from qor::type::ToString) or when the path or a
// field holds CR or LF (std::invalid_argument).
QOR_PROTOCOL_API std::ostream& operator<<(std::ostream& out, Request const& request);

} // namespace qor::protocol::network::http

template <>
struct qor::type::Strings<qor::protocol::network::http::request::Method> {
    // "OPTIONS", "GET", "HEAD", "POST", "PUT", "DELETE", "TRACE", "CONNECT".
    QOR_PROTOCOL_API static std::map<qor::protocol::network::http::request::Method, std::string> const& GetMap();
};
