/*
 * Checks what Request writes to a stream: the request line, then the fields in byte order, a blank
 * line and the body. Other tests cover the default fields, the name of each method, field names
 * compared byte for byte, copy, move and swap, and refusals that come before a single byte is
 * written. Every check compares the exact wire text built by Wire.
 */
#include <qor/protocol/network/http/Request.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

using qor::protocol::network::http::Request;
using Method = qor::protocol::network::http::request::Method;

// The exact bytes that operator<< writes.
std::string Wire(Request const& request)
{
    std::ostringstream out;
    out << request;
    return out.str();
}

TEST(Request, WritesTheRequestLineTheDefaultFieldsAndNothingElse)
{
    // The three-argument constructor adds three default fields, and an empty body adds nothing
    // after the blank line.
    EXPECT_EQ(Wire(Request(Method::Get, "/status", "")),
              "GET /status HTTP/1.1\r\nAccept: text/plain\r\nAccept-Charset: utf-8\r\nConnection: keep-alive\r\n\r\n");
}

TEST(Request, AnEmptyRequestHasOnlyItsRequestLine)
{
    // A default-constructed Request tests true and writes only a request line with an empty path
    // (hence two spaces), while Request(Get, "", "") tests false.
    Request const request;
    EXPECT_TRUE(static_cast<bool>(request));
    EXPECT_FALSE(static_cast<bool>(Request(Method::Get, "", "")));
    EXPECT_EQ(Wire(request), "GET  HTTP/1.1\r\n\r\n");
}

TEST(Request, MethodNames)
{
    struct Case {
        Method method;
        char const* name;
    } const cases[] = {{Method::Options, "OPTIONS"}, {Method::Get, "GET"},       {Method::Head, "HEAD"},
                       {Method::Post, "POST"},       {Method::Put, "PUT"},       {Method::Delete, "DELETE"},
                       {Method::Trace, "TRACE"},     {Method::Connect, "CONNECT"}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // An explicit empty field list replaces the default fields, so only the request line is
        // written.
        EXPECT_EQ(Wire(Request(c.method, "/", "", {})), std::string(c.name) + " / HTTP/1.1\r\n\r\n");
    }
}

TEST(Request, FieldsAreCaseSensitiveAndWrittenInByteOrder)
{
    // "Accept" and "accept" are separate fields. The output order Accept, Content-Length, accept
    // is byte order, since capital letters sort before small ones. Setting Content-Length twice
    // leaves one entry, and removing an absent field changes nothing.
    Request request(Method::Post, "/x", "body", {{"Accept", "a"}});
    request.SetField("accept", "b");
    request.SetField("Content-Length", "4");
    request.SetField("Content-Length", "4");
    request.RemoveField("Absent");
    EXPECT_TRUE(request.HasField("accept"));
    EXPECT_FALSE(request.HasField("ACCEPT"));
    EXPECT_EQ(Wire(request), "POST /x HTTP/1.1\r\nAccept: a\r\nContent-Length: 4\r\naccept: b\r\n\r\nbody");
    request.RemoveField("accept");
    EXPECT_EQ(request.GetFields().size(), 2u);
}

TEST(Request, CopiesAreIndependentAndMovedFromRequestsStayUsable)
{
    // A copy shares no state with its original, a moved-from Request still tests true and accepts
    // a new body, and swap works both by argument lookup and by its qualified name.
    Request original(Method::Put, "/a", "b");
    Request copy = original;
    copy.SetPath("/changed");
    copy.SetField("X", "1");
    EXPECT_EQ(original.GetPath(), "/a");
    EXPECT_FALSE(original.HasField("X"));

    Request moved = std::move(original);
    EXPECT_EQ(moved.GetMethod(), Method::Put);
    EXPECT_TRUE(static_cast<bool>(original)); // NOLINT(bugprone-use-after-move): the state is specified
    original.SetBody("again");
    EXPECT_EQ(original.GetBody(), "again");

    swap(moved, copy);
    EXPECT_EQ(moved.GetPath(), "/changed");
    EXPECT_EQ(copy.GetPath(), "/a");
    // Also reachable by its qualified name, not only through argument lookup.
    qor::protocol::network::http::swap(moved, copy);
    EXPECT_EQ(moved.GetPath(), "/a");
    EXPECT_EQ(copy.GetPath(), "/changed");
}

TEST(Request, UnknownMethodsAndLineBreaksAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        char const* name;
        Request request;
        char const* text;
    } const cases[] = {
        {"method", Request(static_cast<Method>(8), "/", ""),
         "Cannot convert the enum into its string representation as the value is out of range of the string "
         "representation map"},
        {"path", Request(Method::Get, "/a HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET /b", ""),
         "The request path holds CR or LF"},
        {"field name", Request(Method::Get, "/", "", {{"X\nY", "1"}}), "The request field name holds CR or LF"},
        {"field value", Request(Method::Get, "/", "", {{"X", "1\r\nSet-Cookie: a"}}),
         "The request field value holds CR or LF"},
    };
    // Each bad request throws invalid_argument from operator<<, and the stream stays empty, so a
    // CR or LF smuggled into the path, a field name or a field value never reaches the wire.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        EXPECT_EQ(testing_support::MessageOf<std::invalid_argument>([&] { out << c.request; }), c.text);
        EXPECT_EQ(out.str(), "");
    }
}

} // namespace
