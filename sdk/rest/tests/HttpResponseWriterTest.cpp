/*
 * Tests HttpResponseWriter, which writes an HTTP/1.1 status line, headers and body to a stream
 * from its constructor arguments. The forms tried take a status code alone; a body with code and
 * optional content type; a caller's header map before the body; or a file length with an
 * extension, which writes headers only. Each form shown adds Content-Length. In the failing cases
 * below, a bad code, phrase, header name, header value or extension throws invalid_argument before
 * any byte reaches the stream. StatusPhrase, the case-insensitive header hashing and
 * AddDefaultHeaders are checked on their own.
 */
#include <halvoran/application/core/HttpResponseWriter.h>

#include "testing/MessageOf.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace Halvoran::Application::Core;
using testing_support::MessageOf;

// Writes one response into a fresh string stream and returns its bytes, so each call starts from
// an empty stream.
template <typename... Args>
std::string Written(Args&&... args)
{
    std::ostringstream os;
    HttpResponseWriter(os, std::forward<Args>(args)...);
    return os.str();
}

TEST(HttpResponseWriter, ResponsesWithoutBody)
{
    // A response without a body still carries Content-Length: 0, so its end is framed.
    EXPECT_EQ(Written(204), "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(Written(400), "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
}

TEST(HttpResponseWriter, BodyWithContentType)
{
    auto const written = Written(std::string("{}"), 200, std::string("application/json"));
    // Header order follows the map and carries no meaning.
    EXPECT_TRUE(written == "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}"
                || written == "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: application/json\r\n\r\n{}")
        << written;
    // Without a content type argument the body is labelled text/plain.
    EXPECT_NE(Written(std::string("hello"), 200).find("Content-Type: text/plain\r\n"), std::string::npos);
}

TEST(HttpResponseWriter, EveryPhraseOfTheTable)
{
    struct Row {
        int code;
        char const* phrase;
    } const rows[] = {
        {100, "Continue"}, {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {204, "No Content"},
        {207, "Multi-Status"}, {250, "Low on Storage Space"}, {300, "Multiple Choices"},
        {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"}, {304, "Not Modified"}, {305, "Use Proxy"},
        {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"}, {401, "Unauthorized"},
        {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"},
        {406, "Not Acceptable"}, {407, "Proxy Authentication Required"}, {408, "Request Time - out"},
        {410, "Gone"}, {411, "Length Required"}, {412, "Precondition Failed"}, {413, "Request Entity Too Large"},
        {414, "Request - URI Too Large"}, {415, "Unsupported Media Type"}, {451, "Parameter Not Understood"},
        {452, "Conference Not Found"}, {453, "Not Enough Bandwidth"}, {454, "Session Not Found"},
        {455, "Method Not Valid in This State"}, {456, "Header Field Not Valid for Resource"},
        {457, "Invalid Range"}, {458, "Parameter Is Read - Only"}, {459, "Aggregate operation not allowed"},
        {460, "Only aggregate operation allowed"}, {461, "Unsupported transport"},
        {462, "Destination unreachable"}, {500, "Internal Server Error"}, {501, "Not Implemented"},
        {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Time - out"},
        {505, "HTTP Version not supported"},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.code);
        // Each phrase is compared byte for byte, spaces included.
        EXPECT_EQ(Written(row.code),
                  "HTTP/1.1 " + std::to_string(row.code) + " " + row.phrase + "\r\nContent-Length: 0\r\n\r\n");
    }
    // Codes outside the table, such as 206 and 418, have an empty phrase.
    EXPECT_EQ(StatusPhrase(206), "");
    EXPECT_EQ(StatusPhrase(418), "");
}

// A code without a phrase takes the body as its phrase and still frames a
// complete, empty response.
TEST(HttpResponseWriter, CodeWithoutPhrase)
{
    EXPECT_EQ(Written(std::string("Custom"), 299), "HTTP/1.1 299 Custom\r\nContent-Length: 0\r\n\r\n");
    // With no body the phrase is empty, leaving the space after the code before CRLF.
    EXPECT_EQ(Written(299), "HTTP/1.1 299 \r\nContent-Length: 0\r\n\r\n");
    // The caller's map still gets its content headers; none is written.
    HeaderMap headers{{"X-One", "1"}};
    EXPECT_EQ(Written(headers, std::string("Custom"), 299), "HTTP/1.1 299 Custom\r\nContent-Length: 0\r\n\r\n");
    // Three entries: X-One plus the two content headers, with a length of 6 for the six bytes of
    // "Custom".
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers.find("Content-Type")->second, "text/plain");
    EXPECT_EQ(headers.find("Content-Length")->second, "6");
    // A phrase holding CR, LF or another control character such as 0x01 or 0x7f is refused and the
    // stream stays empty.
    for (auto const* body : {"a\r\nSet-Cookie: x=1", "a\nb", "a\x01", "a\x7f"}) {
        SCOPED_TRACE(body);
        std::ostringstream os;
        EXPECT_EQ(MessageOf<std::invalid_argument>([&] { HttpResponseWriter(os, std::string(body), 299); }),
                  "Invalid status phrase");
        EXPECT_EQ(os.str(), "");
    }
    // Codes just outside three digits, 99 and 1000, are refused, as are 0 and -1.
    for (int code : {-1, 0, 99, 1000}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(MessageOf<std::invalid_argument>([&] { Written(code); }), "Invalid status code");
    }
}

TEST(HttpResponseWriter, CallersHeadersAreWrittenAndChecked)
{
    // A header with an empty name is skipped rather than refused.
    HeaderMap headers{{"X-One", "1"}, {"", "skipped"}};
    auto const written = Written(headers, std::string("body"), 200);
    EXPECT_NE(written.find("\r\nX-One: 1\r\n"), std::string::npos);
    EXPECT_EQ(written.find("skipped"), std::string::npos);
    // These lookups succeed in other letter cases because HeaderMap compares names without case.
    EXPECT_EQ(headers.count("content-length"), 1u);
    EXPECT_EQ(headers.count("CONTENT-TYPE"), 1u);

    struct Row {
        char const* name;
        char const* value;
        char const* error;
    } const rows[] = {
        {"X-Bad", "a\r\nSet-Cookie: x=1", "Invalid header value"},
        {"X-Bad", "a\nb", "Invalid header value"},
        {"X-Bad", "a\rb", "Invalid header value"},
        {"X-Bad\r\nSet-Cookie", "x", "Invalid header name"},
        {"X Bad", "x", "Invalid header name"},
        {"X-Bad:", "x", "Invalid header name"},
    };
    // CR or LF in a value, and CR, LF, a space or a colon in a name, is refused before any byte is
    // written.
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        std::ostringstream os;
        HeaderMap bad{{row.name, row.value}};
        EXPECT_EQ(MessageOf<std::invalid_argument>([&] { HttpResponseWriter(os, bad, std::string("x"), 200); }),
                  row.error);
        EXPECT_EQ(os.str(), "");
    }
    // The length constructor keeps the embedded NUL, which a char const* would end at.
    HeaderMap nul{{"X-Bad", std::string("a\0b", 3)}};
    EXPECT_THROW(Written(nul, std::string("x"), 200), std::invalid_argument);
    // Tab and bytes above 127 are allowed in a value and written unchanged.
    HeaderMap tab{{"X-Tab", "a\tb \xc3\xa9"}};
    EXPECT_NE(Written(tab, std::string("x"), 200).find("X-Tab: a\tb \xc3\xa9\r\n"), std::string::npos);
}

TEST(HttpResponseWriter, ContentLengthIsWrittenOnce)
{
    // The caller's Content-Length of 999 is replaced by the body size 3, matched whatever its
    // case.
    HeaderMap const headers{{"content-LENGTH", "999"}, {"Content-Type", "text/html"}};
    auto const written = Written(headers, std::string_view("abc"), 200, std::string("text/plain"));
    EXPECT_EQ(written.find("999"), std::string::npos);
    EXPECT_NE(written.find("Content-Length: 3\r\n"), std::string::npos);
    // A second Content-Type is added, as asked.
    EXPECT_NE(written.find("Content-Type: text/html\r\n"), std::string::npos);
    EXPECT_NE(written.find("Content-Type: text/plain\r\n"), std::string::npos);
    // The body follows the blank line directly.
    EXPECT_TRUE(written.ends_with("\r\n\r\nabc"));
    // The caller's map is copied, not changed.
    EXPECT_EQ(headers.find("Content-Length")->second, "999");
}

// The body as Beast's strict response parser reads the whole response, or
// the parser's error.
std::string StrictlyParsedBody(std::string const& response)
{
    boost::beast::http::response_parser<boost::beast::http::string_body> parser;
    // eager(true) makes put parse the body in the same call as the header, so one put sees the
    // whole response.
    parser.eager(true);
    boost::beast::error_code error;
    auto const used = parser.put(boost::asio::buffer(response), error);
    if (error)
        return "error: " + error.message();
    // A parse that stops short or leaves bytes after the message counts as an error.
    if (!parser.is_done() || used != response.size())
        return "error: incomplete";
    return parser.get().body();
}

// A strict client refuses a field holding a control character other than tab,
// and a Transfer-Encoding beside the Content-Length the writer frames with.
TEST(HttpResponseWriter, WhatAStrictClientRefusesIsNeverWritten)
{
    // The literals are split after \x01 and \v so a hex escape cannot swallow the following b;
    // each control character other than tab is refused in a caller's value and in the content type
    // argument.
    for (auto const* value : {"a\x01" "b", "a\x1f", "\x7f", "a\v" "b", "a\x1b[31m"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(value)));
        std::ostringstream os;
        HeaderMap bad{{"X-Bad", value}};
        EXPECT_EQ(MessageOf<std::invalid_argument>([&] { HttpResponseWriter(os, bad, std::string("x"), 200); }),
                  "Invalid header value");
        EXPECT_EQ(MessageOf<std::invalid_argument>(
                      [&] { HttpResponseWriter(os, std::string("x"), 200, std::string("text/plain") + value); }),
                  "Invalid header value");
        EXPECT_EQ(os.str(), "");
    }

    // A Transfer-Encoding from the caller, in either case, is not written, so Content-Length alone
    // frames the response and a strict parser reads the body "abc".
    for (auto const* name : {"Transfer-Encoding", "transfer-encoding"}) {
        SCOPED_TRACE(name);
        HeaderMap const headers{{name, "chunked"}, {"X-Tab", "a\tb"}};
        auto const written = Written(headers, std::string_view("abc"), 200, std::string("text/plain"));
        EXPECT_EQ(written.find("chunked"), std::string::npos) << written;
        EXPECT_EQ(StrictlyParsedBody(written), "abc") << written;
        HeaderMap mutableHeaders{{name, "gzip, chunked"}};
        // A value listing another coding before chunked is also left out, and the response still
        // parses whole.
        EXPECT_EQ(StrictlyParsedBody(Written(mutableHeaders, std::string("abc"), 200)), "abc");
    }
}

TEST(HttpResponseWriter, FileHeaders)
{
    struct Row {
        char const* extension;
        char const* type;
    } const rows[] = {
        {".PNG", "image/png"}, {"png", "image/png"}, {"woff", "image/woff"}, {".jpeg", "image/jpeg"},
        {"jpg", "image/jpeg"}, {"gif", "image/gif"}, {"js", "application/javascript"}, {"css", "text/css"},
        {"html", "text/html"}, {".HtM", "text/html"}, {"bmp", "image/bmp"}, {"map", "application/octet-stream"},
        {"gz", "application/gzip"},
    };
    // Extensions match with case ignored and with or without one leading dot.
    for (auto const& row : rows) {
        SCOPED_TRACE(row.extension);
        // The file form writes only the status line and headers with the given length, ending in
        // the blank line; the file bytes are not written.
        auto const written = Written(std::uint64_t{10000}, std::string(row.extension));
        EXPECT_TRUE(written.starts_with("HTTP/1.1 200 OK\r\n"));
        EXPECT_NE(written.find(std::string("Content-Type: ") + row.type + "\r\n"), std::string::npos);
        EXPECT_NE(written.find("Content-Length: 10000\r\n"), std::string::npos);
        EXPECT_TRUE(written.ends_with("\r\n\r\n"));
    }
    // An empty extension, a bare dot, a double dot or a trailing space is refused as unknown, with
    // nothing written.
    for (auto const* extension : {"txt", "", ".", "..png", "png "}) {
        SCOPED_TRACE(extension);
        std::ostringstream os;
        EXPECT_EQ(MessageOf<std::invalid_argument>([&] { HttpResponseWriter(os, std::uint64_t{1}, extension); }),
                  "Unknown file type");
        EXPECT_EQ(os.str(), "");
    }
    // Lengths past 4 GiB are written whole.
    EXPECT_NE(Written(std::uint64_t{5} << 30, std::string("gz")).find("Content-Length: 5368709120\r\n"),
              std::string::npos);
}

TEST(HttpResponseWriter, HeaderNamesIgnoreCase)
{
    // ihash folds case, so names differing only in case hash alike; the empty name hashes to 0.
    EXPECT_EQ(ihash()("Content-Type"), ihash()("content-type"));
    EXPECT_EQ(ihash()(""), 0u);
    EXPECT_TRUE(iequal_to()("Content-Type", "CONTENT-type"));
    EXPECT_FALSE(iequal_to()("Content-Type", "Content-Typ"));
    EXPECT_NE(ihash()("Content-Type"), ihash()("Content-Typ"));
}

TEST(HttpResponseWriter, AddDefaultHeaders)
{
    HeaderMap headers{{"Content-Type", "a/b"}};
    // An empty content type keeps the existing entry and only sets the length.
    AddDefaultHeaders(headers, 12, "");
    EXPECT_EQ(headers.count("Content-Type"), 1u);
    EXPECT_EQ(headers.find("Content-Length")->second, "12");
    // A nonempty type is added as a second entry, while Content-Length is replaced, 12 becoming 7,
    // and stays single.
    AddDefaultHeaders(headers, 7, "c/d");
    EXPECT_EQ(headers.count("Content-Type"), 2u);
    EXPECT_EQ(headers.count("Content-Length"), 1u);
    EXPECT_EQ(headers.find("Content-Length")->second, "7");
}

} // namespace
