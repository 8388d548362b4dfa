/*
 * Holds an HTTP request's method, path, body and header fields behind a pimpl, and writes it out
 * as HTTP/1.1 wire text. The constructor that takes a method, path and body adds the default
 * Accept, Accept-Charset and Connection fields; the default constructor adds none. Copying
 * duplicates the Impl, and moving gives the source a fresh empty Impl, so impl_ can always be
 * dereferenced. operator<< checks the path and fields for CR or LF before writing anything, then
 * writes the request line, the fields, a blank line and the raw body; SerializeRequest collects
 * that text into a new Buffer. Method names come from the Strings<Method> map at the end.
 */
#include "qor/protocol/network/http/Request.h"

#include "network/http/SerializeRequest.h"

#include <qor/container/Buffer.h>

#include <ostream>
#include <sstream>
#include <stdexcept>

namespace qor::protocol::network::http {

namespace request::fields {

std::map<std::string, std::string> const& Default()
{
    // Built on the first call and shared by every request made without explicit fields; the
    // constructor takes Fields by value, so each request gets its own copy.
    static std::map<std::string, std::string> const Fields{
        {"Accept", "text/plain"}, {"Accept-Charset", "utf-8"}, {"Connection", "keep-alive"}};
    return Fields;
}

} // namespace request::fields

class Request::Impl {
public:
    // These defaults apply only to the default constructor, which gives GET with an empty path, an
    // empty body and no fields at all.
    request::Method method = request::Method::Get;
    std::string path;
    std::string body;
    Fields fields;
};

Request::Request() : impl_(std::make_unique<Impl>()) {}

Request::Request(request::Method method, std::string path, std::string body)
    : Request(method, std::move(path), std::move(body), request::fields::Default())
{
}

Request::Request(request::Method method, std::string path, std::string body, Fields fields)
    : impl_(std::make_unique<Impl>(Impl{method, std::move(path), std::move(body), std::move(fields)}))
{
}

// A deep copy, so the two requests share no state afterwards.
Request::Request(Request const& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}

Request::Request(Request&& other) noexcept : impl_(std::move(other.impl_))
{
    // A fresh object keeps the moved-from request usable; should the
    // allocation fail, terminating is the only way out of a noexcept move.
    other.impl_ = std::make_unique<Impl>();
}

// Because the parameter is taken by value, this serves as both copy and move assignment; the old
// Impl goes away with `other`.
Request& Request::operator=(Request other) noexcept
{
    impl_.swap(other.impl_);
    return *this;
}

Request::~Request() = default;

request::Method Request::GetMethod() const noexcept
{
    return impl_->method;
}

void Request::SetMethod(request::Method method) noexcept
{
    impl_->method = method;
}

boost::string_view Request::GetPath() const noexcept
{
    // The view points into impl_->path and stays valid until the path is set again or the request
    // is assigned or destroyed.
    return impl_->path;
}

void Request::SetPath(std::string path) noexcept
{
    impl_->path = std::move(path);
}

boost::string_view Request::GetBody() const noexcept
{
    return impl_->body;
}

void Request::SetBody(std::string body) noexcept
{
    impl_->body = std::move(body);
}

Request::Fields const& Request::GetFields() const noexcept
{
    return impl_->fields;
}

bool Request::HasField(std::string const& name) const
{
    return impl_->fields.contains(name);
}

void Request::SetField(std::string const& name, std::string const& value)
{
    // A name that is already present gets the new value instead of a second entry.
    impl_->fields.insert_or_assign(name, value);
}

void Request::RemoveField(std::string const& name)
{
    impl_->fields.erase(name);
}

Request::operator bool() const noexcept
{
    return impl_->path.empty() && impl_->body.empty() && impl_->fields.empty();
}

namespace {

void RefuseLineBreaks(std::string const& text, char const* what)
{
    // Either character alone is refused, because it would end the line early and let the text
    // start another field or request line.
    if (text.find_first_of("\r\n") != std::string::npos)
        throw std::invalid_argument(std::string("The request ") + what + " holds CR or LF");
}

} // namespace

std::ostream& operator<<(std::ostream& out, Request const& request)
{
    // Everything that can fail is checked before the first byte is written.
    std::string const method = qor::type::ToString(request.GetMethod());
    std::string const path(request.GetPath());
    RefuseLineBreaks(path, "path");
    for (auto const& [name, value] : request.GetFields()) {
        RefuseLineBreaks(name, "field name");
        RefuseLineBreaks(value, "field value");
    }

    // For example, Get with path "/a" gives "GET /a HTTP/1.1\r\n".
    out << method << ' ' << path << " HTTP/1.1\r\n";
    for (auto const& [name, value] : request.GetFields())
        out << name << ": " << value << "\r\n";
    // The blank line ends the head. No Content-Length is added here, so only a field the caller
    // set gives one.
    out << "\r\n";
    auto const body = request.GetBody();
    // write() sends the body's exact bytes, including any NUL characters.
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    return out;
}

std::shared_ptr<qor::container::Buffer> SerializeRequest(Request const& request)
{
    std::ostringstream text;
    text << request;
    // The rvalue str() moves the built text out of the stream into the buffer.
    return std::make_shared<qor::container::Buffer>(std::move(text).str());
}

namespace client {

std::shared_ptr<qor::container::Buffer> SerializeRequest(Request const& request)
{
    return http::SerializeRequest(request);
}

} // namespace client
} // namespace qor::protocol::network::http

using qor::protocol::network::http::request::Method;

std::map<Method, std::string> const& qor::type::Strings<Method>::GetMap()
{
    // The table that ToString and FromString use for Method.
    static std::map<Method, std::string> const map{
        {Method::Options, "OPTIONS"}, {Method::Get, "GET"},       {Method::Head, "HEAD"},
        {Method::Post, "POST"},       {Method::Put, "PUT"},       {Method::Delete, "DELETE"},
        {Method::Trace, "TRACE"},     {Method::Connect, "CONNECT"},
    };
    return map;
}
