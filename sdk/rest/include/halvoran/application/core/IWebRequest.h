// The server's side of one received HTTP request, as the REST layer uses it.
// The server implements it; the REST layer only calls it.
#pragma once

#include <halvoran/web/HttpMethod.h>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <iosfwd>
#include <string>

namespace Halvoran::Application::Core {

class IWebRequest {
public:
    virtual ~IWebRequest() = default;

    // The received message; its body is the request body text.
    virtual boost::beast::http::request<boost::beast::http::string_body>& HttpRequest() = 0;
    virtual std::string Url() = 0;
    virtual Web::HttpMethod Method() = 0;
    // Where the response to this request is written.
    virtual std::ostream& OutputStream() = 0;
    // Shared by the audit records of the request and of its response.
    virtual std::string UniqueId() = 0;
};

} // namespace Halvoran::Application::Core
