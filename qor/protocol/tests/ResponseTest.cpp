/*
 * Checks Response::Parse and response::Header::Parse on replies from two real web servers, reached
 * through http_test::Peer, and on handwritten texts. The tests cover the status line and code,
 * field lookup by name with any case, repeated fields, the body after the first empty line, the
 * Content-Length value, printing and the exact message of each refusal. Get writes its request
 * with this library's own Request writer, so the same test shows that a real server accepts it.
 */
#include <qor/protocol/network/http/Response.h>

#include "HttpPeers.h"

#include <qor/container/Buffer.h>
#include <qor/protocol/network/http/Request.h>

#include <boost/optional/optional_io.hpp>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using qor::protocol::network::http::Request;
using qor::protocol::network::http::Response;
using qor::protocol::network::http::response::Header;
using Method = qor::protocol::network::http::request::Method;

// Parse takes a shared Buffer; this wraps a text in one.
std::shared_ptr<qor::container::Buffer> Buffer(std::string text)
{
    return std::make_shared<qor::container::Buffer>(std::move(text));
}

std::string Print(Response const& response)
{
    std::ostringstream out;
    out << response;
    return out.str();
}

// The request our writer makes, sent to a real server: it must accept it.
std::string Get(http_test::Peer const& peer, std::string const& path)
{
    // "Connection: close" makes the server end the connection after its single reply.
    Request request(Method::Get, path, "", {{"Host", "127.0.0.1"}, {"Connection", "close"}});
    std::ostringstream text;
    text << request;
    return http_test::Exchange(peer.Port(), text.str());
}

TEST(Response, ParsesWhatNginxSends)
{
    // One location answers with two Set-Cookie fields and body "x", the other with 204 and no
    // body.
    auto const nginx = http_test::Peer::Nginx(R"(
    location = /cookies { add_header Set-Cookie "a=1; Path=/"; add_header Set-Cookie "b=2"; return 200 "x"; }
    location = /empty { return 204; })");
    // The page holds an empty line of its own, to show the body is not cut at a later blank line.
    std::ofstream(nginx->Dir() / "www" / "page.html") << "<p>page</p>\r\n\r\nafter a blank line\n";

    auto const cookies = Response::Parse(Buffer(Get(*nginx, "/cookies")));
    EXPECT_EQ(cookies.GetStatusCode(), 200);
    EXPECT_EQ(cookies.GetStatusLine(), "HTTP/1.1 200 OK");
    EXPECT_TRUE(cookies.IsOk());
    EXPECT_EQ(cookies.GetBody(), "x");
    auto const& header = cookies.GetHeader();
    EXPECT_EQ(header.GetContentLength(), 1);
    // GetField ignores case, but GetFields keys keep the spelling the server sent, so
    // "content-type" is not a key there.
    EXPECT_EQ(header.GetField("content-type"), boost::string_view("text/plain"));
    EXPECT_EQ(cookies.GetFields().count("content-type"), 0u);
    EXPECT_EQ(cookies.GetFields().at("Server"), "nginx/1.22.1");
    // Both cookies are kept; the single-value views see the last one.
    EXPECT_EQ(header.GetFieldValues("set-cookie"),
              (std::vector<boost::string_view>{"a=1; Path=/", "b=2"}));
    EXPECT_EQ(header.GetField("Set-Cookie"), boost::string_view("b=2"));
    EXPECT_EQ(cookies.GetFields().at("Set-Cookie"), "b=2");

    auto const page = Response::Parse(Buffer(Get(*nginx, "/page.html")));
    EXPECT_EQ(page.GetStatusCode(), 200);
    EXPECT_EQ(page.GetBody(), "<p>page</p>\r\n\r\nafter a blank line\n");
    EXPECT_EQ(page.GetHeader().GetContentLength(), static_cast<int>(page.GetBody().size()));
    EXPECT_EQ(page.GetHeader().GetField("Content-Type"), boost::string_view("text/html"));

    auto const missing = Response::Parse(Buffer(Get(*nginx, "/missing")));
    EXPECT_EQ(missing.GetStatusCode(), 404);
    EXPECT_FALSE(missing.IsOk());
    EXPECT_NE(missing.GetBody().find("404 Not Found"), boost::string_view::npos);

    auto const empty = Response::Parse(Buffer(Get(*nginx, "/empty")));
    EXPECT_EQ(empty.GetStatusCode(), 204);
    EXPECT_EQ(empty.GetBody(), "");
    // A reply without Content-Length reports -1.
    EXPECT_EQ(empty.GetHeader().GetContentLength(), -1);
}

TEST(Response, ParsesWhatApacheSends)
{
    // The extra directive adds a header whose value holds quotation marks and ends in spaces.
    auto const apache = http_test::Peer::Apache(
        "LoadModule headers_module /usr/lib/apache2/modules/mod_headers.so\n"
        "Header always set X-Quoted \"\\\"q\\\"  \"\n");
    std::ofstream(apache->Dir() / "www" / "index.html") << "hello\n";

    auto const index = Response::Parse(Buffer(Get(*apache, "/index.html")));
    EXPECT_EQ(index.GetStatusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(index.GetBody(), "hello\n");
    EXPECT_EQ(index.GetHeader().GetContentLength(), 6);
    EXPECT_EQ(index.GetFields().at("Server"), "Apache/2.4.72 (Debian)");
    EXPECT_TRUE(index.GetHeader().GetField("etag"));
    // Quotation marks stay; the white space around a value does not.
    EXPECT_EQ(index.GetHeader().GetField("x-quoted"), boost::string_view("\"q\""));

    auto const missing = Response::Parse(Buffer(Get(*apache, "/missing")));
    EXPECT_EQ(missing.GetStatusCode(), 404);
    EXPECT_EQ(missing.GetStatusLine(), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(missing.GetHeader().GetContentLength(), static_cast<int>(missing.GetBody().size()));
}

TEST(Response, PrintsAOneLineSummary)
{
    // The summary writes the status code as a string and lists the fields sorted by name: B comes
    // before A in the reply but after it in the output.
    auto const response = Response::Parse(Buffer("HTTP/1.1 200 OK\r\nB: 2\r\nA: 1\r\n\r\nbody"));
    EXPECT_EQ(Print(response),
              R"({"status_code":"200","status_line":"HTTP/1.1 200 OK","body":"body","headers":{"A":"1","B":"2"}})");
    auto const bare = Response::Parse(Buffer("HTTP/1.1 204 No Content\r\n\r\n"));
    EXPECT_EQ(Print(bare), R"({"status_code":"204","status_line":"HTTP/1.1 204 No Content","body":"","headers":{}})");
}

TEST(Response, TheBodyIsEverythingAfterTheFirstEmptyLine)
{
    auto const response = Response::Parse(Buffer("HTTP/1.1 200 OK\r\n\r\none\r\n\r\ntwo"));
    EXPECT_EQ(response.GetBody(), "one\r\n\r\ntwo");
}

// The code is read up to the first non-digit, so no reason phrase, "200OK" and a leading '+' all
// work, and any three-digit value such as 999 is kept.
TEST(ResponseHeader, StatusCodes)
{
    struct Case {
        char const* line;
        unsigned short code;
    } const cases[] = {
        {"HTTP/1.1 404 Not Found", 404},
        {"HTTP/1.1 200", 200},
        {"HTTP/1.1 200OK", 200},
        {"HTTP/1.1 +201 Created", 201},
        {"HTTP/1.1 999 Custom", 999},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Header::Parse(Buffer(std::string(c.line) + "\r\n\r\n")).GetStatusCode(), c.code);
    }
}

// The status line must end in CR LF, and the whole text is echoed in the message. A code with no
// digits fails inside stoul. Codes of five or two digits are refused. "-200" passes stoul, which
// wraps it to 2^64 − 200 = 18446744073709551416 and then refuses it as too long. The fields must
// end with an empty line, and a field line without a colon is refused.
TEST(ResponseHeader, MalformedTextsAreRefused)
{
    struct Case {
        char const* text;
        std::string message;
    } const cases[] = {
        {"", "Response can't be empty"},
        {"HTTP/1.1 200 OK", "Parse error in the CLRF in the status line: HTTP/1.1 200 OK"},
        {"HTTP/1.1 200 OK\rX", "Parse error in the CLRF in the status line: HTTP/1.1 200 OK\rX"},
        {"HTTP/1.1 OK\r\n\r\n", "Status code could not be converted: stoul"},
        {"HTTP/1.1 99999 Big\r\n\r\n", "Status code could not be converted: 99999 is not a three-digit status code"},
        {"HTTP/1.1 99 Small\r\n\r\n", "Status code could not be converted: 99 is not a three-digit status code"},
        {"HTTP/1.1 -200 Negative\r\n\r\n",
         "Status code could not be converted: 18446744073709551416 is not a three-digit status code"},
        {"HTTP/1.1 200 OK\r\nA: 1\r\n", "Parse error in the CLRF in the headers: HTTP/1.1 200 OK\r\nA: 1\r\n"},
        {"HTTP/1.1 200 OK\r\nA: 1", "Parse error in the CLRF in the headers: HTTP/1.1 200 OK\r\nA: 1"},
        {"HTTP/1.1 200 OK\r\nNo colon\r\n\r\n",
         "Parse error in the header fields: HTTP/1.1 200 OK\r\nNo colon\r\n\r\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(testing_support::MessageOf<std::invalid_argument>([&] { Header::Parse(Buffer(c.text)); }),
                  c.message);
    }
    // Response::Parse refuses an empty text with the same message as Header::Parse.
    EXPECT_EQ(testing_support::MessageOf<std::invalid_argument>([&] { Response::Parse(Buffer("")); }),
              "Response can't be empty");
}

TEST(ResponseHeader, FieldsKeepTheLastValueAndTheirSpelling)
{
    // "x-a" replaces "X-A" regardless of case and keeps the later spelling, "  2 " is trimmed to
    // "2", no space after the colon is needed, and Header ignores the body.
    auto const header = Header::Parse(Buffer("HTTP/1.1 200 OK\r\nX-A: 1\r\nContent-Type:text/html\r\n"
                                             "x-a:  2 \r\ncontent-length: 12\r\n\r\nignored"));
    auto const fields = header.GetFields();
    EXPECT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields.at("x-a"), "2");
    EXPECT_EQ(fields.count("X-A"), 0u);
    EXPECT_EQ(fields.at("Content-Type"), "text/html");
    EXPECT_EQ(header.GetField("X-A"), boost::string_view("2"));
    EXPECT_FALSE(header.GetField("Absent"));
    EXPECT_EQ(header.GetContentLength(), 12);
}

TEST(ResponseHeader, ContentLengths)
{
    struct Case {
        char const* value;
        int length;
    } const cases[] = {{"12", 12}, {" 7", 7}, {"+3", 3}, {"5abc", 5}, {"abc", -1}, {"", -1}, {"99999999999", -1}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value);
        auto const header = Header::Parse(Buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + c.value
                                                 + "\r\n\r\n"));
        EXPECT_EQ(header.GetContentLength(), c.length);
    }
}

TEST(ResponseHeader, MovedHeadersKeepTheirViews)
{
    // The status line and field views still read correctly from the moved-to Header.
    auto header = Header::Parse(Buffer("HTTP/1.1 201 Created\r\nA: b\r\n\r\n"));
    Header moved = std::move(header);
    EXPECT_EQ(moved.GetStatusLine(), "HTTP/1.1 201 Created");
    EXPECT_EQ(moved.GetField("a"), boost::string_view("b"));
}

} // namespace
