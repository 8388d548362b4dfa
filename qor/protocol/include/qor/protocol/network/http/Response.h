// Response: a parsed response header and the body bytes that followed it.
//
// Move-only; not synchronised.
#pragma once

#include <qor/protocol/Export.h>
#include <qor/protocol/network/http/response/Header.h>

#include <iosfwd>
#include <memory>

namespace qor::protocol::network::http {

class QOR_PROTOCOL_API Response {
public:
    // `body` must not be null.
    Response(response::Header&& header, std::shared_ptr<qor::container::Buffer> body);
    Response(Response&& other) noexcept;
    Response& operator=(Response&&) = delete;
    ~Response();

    // Splits at the first CR LF CR LF: the header with its empty line, then
    // the body, possibly empty. The input buffer is not kept. Throws what
    // response::Header::Parse throws.
    static Response Parse(std::shared_ptr<qor::container::Buffer> const& buffer);

    unsigned short GetStatusCode() const noexcept;
    boost::string_view GetStatusLine() const noexcept;
    std::map<boost::string_view, boost::string_view> GetFields() const;
    response::Header const& GetHeader() const noexcept;
    boost::string_view GetBody() const noexcept;
    // Status 200 to 299.
    bool IsOk() const noexcept;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// A one-line summary for logs:
// {"status_code":"200","status_line":"HTTP/1.1 200 OK","body":"...","headers":{"Name":"value"}}
// Nothing is escaped.
QOR_PROTOCOL_API std::ostream& operator<<(std::ostream& out, Response const& response);

} // namespace qor::protocol::network::http
