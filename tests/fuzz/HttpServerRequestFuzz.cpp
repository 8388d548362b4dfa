// Requests from the network as the embedded HTTP server reads them (Beast's
// parser at the server's limits) and the 400 answer that echoes the target:
// the echoed target never brings markup of its own into the text/html body.
#include <qor/protocol/network/http/SimpleServer.h>

#include <boost/beast/http/parser.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    using namespace qor::protocol::network::http;
    static boost::asio::io_context context;
    static auto const server = std::make_shared<SimpleServer>(context, [] { return false; });

    boost::beast::http::request_parser<boost::beast::http::dynamic_body> parser;
    boost::system::error_code error;
    parser.put(boost::asio::buffer(data, size), error);
    if (error || !parser.is_done())
        return 0;
    auto const response = server->Response404(parser.release());
    auto const& body = response.body();
    std::string const prefix = "The resource '";
    std::string const suffix = "' was not found.";
    if (body.size() < prefix.size() + suffix.size())
        __builtin_trap();
    auto const echoed = body.substr(prefix.size(), body.size() - prefix.size() - suffix.size());
    if (echoed.find_first_of("<>\"'") != std::string::npos)
        __builtin_trap();
    return 0;
}
