// HTTP message handling beside Boost.Beast on the same bytes: parsing a
// whole response as nginx sends it (Response::Parse against Beast's
// response_parser), and writing a request (operator<< against Beast's
// serializer into the same kind of stream).
#include "qor/protocol/network/http/Request.h"
#include "qor/protocol/network/http/Response.h"

#include <qor/container/Buffer.h>

#include <benchmark/benchmark.h>

#include <boost/beast/http.hpp>

#include <memory>
#include <sstream>
#include <string>

namespace {

namespace beast = boost::beast;
using qor::protocol::network::http::Request;
using qor::protocol::network::http::Response;
using Method = qor::protocol::network::http::request::Method;

// Built once, on the first call, and returned to every benchmark, so both parsers see the same
// bytes; Content-Length comes from the body's size, so it reads 1024 and matches the 1024-byte
// body.
std::string const& NginxResponse()
{
    static std::string const text = [] {
        std::string const body(1024, 'b');
        return "HTTP/1.1 200 OK\r\nServer: nginx/1.22.1\r\nDate: Sun, 13 Dec 2026 12:19:41 GMT\r\n"
               "Content-Type: application/json\r\nContent-Length: "
               + std::to_string(body.size())
               + "\r\nConnection: keep-alive\r\nETag: \"6758a1c2-400\"\r\nCache-Control: no-cache\r\n"
                 "Set-Cookie: session=0123456789abcdef; Path=/; HttpOnly\r\n\r\n"
               + body;
    }();
    return text;
}

void ResponseParse(benchmark::State& state)
{
    // The Buffer is made once, outside the loop, and shared with every Parse call, so the timed
    // part is the parsing and not the copy of the text into a Buffer.
    auto const buffer = std::make_shared<qor::container::Buffer>(std::string(NginxResponse()));
    for (auto _ : state) {
        auto response = Response::Parse(buffer);
        // Using the body's size keeps the compiler from dropping the parse as an unused result.
        benchmark::DoNotOptimize(response.GetBody().size());
    }
    // Each iteration counts the whole text, header and body, as its Beast counterpart does, so the
    // two byte rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * NginxResponse().size()));
}
BENCHMARK(ResponseParse);

void BeastResponseParse(benchmark::State& state)
{
    auto const& text = NginxResponse();
    for (auto _ : state) {
        // A new parser in each iteration, since a Beast parser takes one message; eager(true)
        // makes the single put go on into the body instead of stopping after the header.
        beast::http::response_parser<beast::http::string_body> parser;
        parser.eager(true);
        beast::error_code error;
        parser.put(boost::asio::buffer(text), error);
        benchmark::DoNotOptimize(parser.get().body().size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * NginxResponse().size()));
}
BENCHMARK(BeastResponseParse);

void RequestWrite(benchmark::State& state)
{
    // The request is built once, so only writing it into a fresh ostringstream is timed; the
    // Content-Length of 256 matches the 256-byte body.
    Request request(Method::Post, "/api/v1/items?x=1", std::string(256, 'b'));
    request.SetField("Host", "127.0.0.1:8080");
    request.SetField("Content-Length", "256");
    request.SetField("Content-Type", "application/json");
    for (auto _ : state) {
        std::ostringstream out;
        out << request;
        benchmark::DoNotOptimize(out.tellp());
    }
}
BENCHMARK(RequestWrite);

void BeastRequestWrite(benchmark::State& state)
{
    // 11 is Beast's number for HTTP/1.1; Beast writes only the fields set here, and Content-Length
    // is set by hand as text, like the body's size.
    beast::http::request<beast::http::string_body> request(beast::http::verb::post, "/api/v1/items?x=1", 11);
    request.set("Accept", "text/plain");
    request.set("Accept-Charset", "utf-8");
    request.set("Connection", "keep-alive");
    request.set("Host", "127.0.0.1:8080");
    request.set("Content-Length", "256");
    request.set("Content-Type", "application/json");
    request.body() = std::string(256, 'b');
    for (auto _ : state) {
        std::ostringstream out;
        out << request;
        benchmark::DoNotOptimize(out.tellp());
    }
}
BENCHMARK(BeastRequestWrite);

} // namespace
