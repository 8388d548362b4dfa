/*
 * Pairs a parsed response header with a buffer that holds the body. Parse splits raw text at the
 * first blank line: the head goes to Header::Parse in a buffer of its own, and the rest becomes
 * the body. The accessors forward to the header. operator<< writes a JSON-shaped summary of the
 * status, body and fields.
 */
#include "qor/protocol/network/http/Response.h"

#include <qor/container/Buffer.h>

#include <ostream>
#include <string>

namespace qor::protocol::network::http {

class Response::Impl {
public:
    Impl(response::Header&& header, std::shared_ptr<qor::container::Buffer> body)
        : header(std::move(header)), body(std::move(body))
    {
    }

    // Both bounds are inclusive. IsOk passes 200 and 299, so 204 counts as OK and 300 does not.
    bool StatusWithin(unsigned short lowest, unsigned short highest) const noexcept
    {
        auto const code = header.GetStatusCode();
        return code >= lowest && code <= highest;
    }

    response::Header header;
    std::shared_ptr<qor::container::Buffer> body;
};

Response::Response(response::Header&& header, std::shared_ptr<qor::container::Buffer> body)
    : impl_(std::make_unique<Impl>(std::move(header), std::move(body)))
{
}

Response::Response(Response&& other) noexcept = default;
Response::~Response() = default;

Response Response::Parse(std::shared_ptr<qor::container::Buffer> const& buffer)
{
    static std::string const DoubleDelimiter("\r\n\r\n");
    auto const text = buffer->ToStringView();
    auto const end = text.find(DoubleDelimiter);
    // "HTTP/1.1 200 OK\r\n\r\nhi" has its delimiter at 15, so headerSize is 19 and the body is
    // "hi". Without a blank line, the whole text goes to the header and the body is empty.
    auto const headerSize = end == std::string_view::npos ? text.size() : end + DoubleDelimiter.size();
    // The head is copied into a new buffer, which Header::Parse keeps for the views it holds.
    auto header = response::Header::Parse(
        std::make_shared<qor::container::Buffer>(std::string(text.substr(0, headerSize))));
    return Response(std::move(header),
                    std::make_shared<qor::container::Buffer>(std::string(text.substr(headerSize))));
}

unsigned short Response::GetStatusCode() const noexcept
{
    return impl_->header.GetStatusCode();
}

boost::string_view Response::GetStatusLine() const noexcept
{
    return impl_->header.GetStatusLine();
}

std::map<boost::string_view, boost::string_view> Response::GetFields() const
{
    return impl_->header.GetFields();
}

response::Header const& Response::GetHeader() const noexcept
{
    return impl_->header;
}

boost::string_view Response::GetBody() const noexcept
{
    // Converts to boost::string_view. The result is valid while this response holds its body
    // buffer.
    auto const view = impl_->body->ToStringView();
    return {view.data(), view.size()};
}

bool Response::IsOk() const noexcept
{
    return impl_->StatusWithin(200, 299);
}

std::ostream& operator<<(std::ostream& out, Response const& response)
{
    out << R"({"status_code":")" << response.GetStatusCode() << R"(","status_line":")" << response.GetStatusLine()
        << R"(","body":")" << response.GetBody() << R"(","headers":{)";
    // The separator is empty before the first field and a comma after it, so the list has no
    // trailing comma.
    char const* separator = "";
    for (auto const& [name, value] : response.GetFields()) {
        out << separator << '"' << name << "\":\"" << value << '"';
        separator = ",";
    }
    return out << "}}";
}

} // namespace qor::protocol::network::http
