// The parsed state behind response::Header.
#pragma once

#include "qor/protocol/network/http/response/Header.h"

#include <qor/container/Buffer.h>

#include <boost/beast/http/fields.hpp>

namespace qor::protocol::network::http::response {

class Header::Impl {
public:
    using Fields = boost::beast::http::basic_fields<std::allocator<char>>;

    Impl(std::shared_ptr<qor::container::Buffer> buffer, unsigned short statusCode, boost::string_view statusLine,
         Fields fields)
        : buffer(std::move(buffer)), statusCode(statusCode), statusLine(statusLine), fields(std::move(fields))
    {
    }

    // The status line and the fields' views refer into it.
    std::shared_ptr<qor::container::Buffer> buffer;
    unsigned short statusCode;
    boost::string_view statusLine;
    Fields fields;
};

} // namespace qor::protocol::network::http::response
