/*
 * Table tests for the response status error category, covering its message texts, its use with
 * std::error_code and streaming, and for the mapping from file extensions to media types. Unknown
 * values and extensions fall back to a fixed text and to application/octet-stream.
 */
#include <qor/protocol/network/http/response/Status.h>

#include <qor/protocol/network/http/Mime.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

namespace response = qor::protocol::network::http::response;
using qor::protocol::network::http::mime::FromExtension;

TEST(Status, TextsOfTheCategory)
{
    struct Case {
        int value;
        char const* text;
    } const cases[] = {
        {0, "The QOR API operation was a success"},
        {200, "OK"},
        {65736, "OK"},
        {226, "IM Used"},
        {412, "Precondition Failed"},
        {413, "Request Entity Too Large"},
        {420, "Method Failure"},
        {431, "Request Header Fields TooLarge"},
        {450, "Blocked by Windows Parental Controls"},
        {451, "Unavailable For Legal Reasons"},
        {498, "Token Expired/Invalid"},
        {499, "Client Closed Request"},
        {599, "Network Connect Timeout Error"},
        {103, "The status code did not have a corresponding error message"},
        {418, "The status code did not have a corresponding error message"},
        {600, "The status code did not have a corresponding error message"},
        {-1, "The status code did not have a corresponding error message"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value);
        // 65736 is 200 plus 65536 and gets OK's text. Values without an entry, including 418, 600
        // and -1, get the fallback text, and 0 gets the success text.
        EXPECT_EQ(response::ErrorCategory().message(c.value), c.text);
    }
}

TEST(Status, TakesPartInErrorCodes)
{
    EXPECT_STREQ(response::ErrorCategory().name(), "qor::protocol::network::http::response::ErrorCategory");
    // std::error_category objects compare by address, so the category must be one shared object
    // for error codes to compare equal.
    EXPECT_EQ(&response::ErrorCategory(), &response::ErrorCategory());
    std::error_code const notFound = static_cast<response::Status>(404);
    EXPECT_EQ(notFound, std::error_code(404, response::ErrorCategory()));
    EXPECT_EQ(notFound.message(), "Not Found");
    // Success converts to an error_code whose value is zero, which tests false.
    EXPECT_FALSE(std::error_code(response::Status::Success));

    std::ostringstream out;
    // Streaming a Status writes its message text, not its number.
    out << static_cast<response::Status>(503);
    EXPECT_EQ(out.str(), "Service Unavailable");
}

TEST(Mime, MediaTypesOfExtensions)
{
    struct Case {
        char const* extension;
        char const* type;
    } const cases[] = {
        {"png", "image/png"},
        {".png", "image/png"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"svg", "image/svg+xml"},
        {"woff", "application/x-font-woff"},
        {"json", "application/json"},
        {"..png", "application/octet-stream"},
        {"PNG", "application/octet-stream"},
        {"htm", "application/octet-stream"},
        {"", "application/octet-stream"},
        {".", "application/octet-stream"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.extension);
        // One leading dot is accepted, but two are not. The lookup is case-sensitive, and an empty
        // or bare-dot extension gets the fallback.
        EXPECT_EQ(FromExtension(c.extension), c.type);
    }
}

} // namespace
