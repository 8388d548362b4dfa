/*
 * Table-driven tests of Uri parsing and of the uri::Encode and uri::Decode helpers. SCOPED_TRACE
 * labels each row, so a failure names the input text. Components compares every getter with the
 * expected piece and pins the defaults: an absent path reads "/", an absent port reads 0, and a
 * user given without ':' is dropped. RefusedTexts pins both the exact message and the exception
 * type for each refused text, including the "stol" and "stoul" messages that the standard
 * conversions throw. The remaining tests check that copies and moves outlive their source, that
 * Uri converts implicitly from std::string, and that encoding and decoding round-trip.
 */
#include <qor/protocol/network/Uri.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using qor::protocol::network::Uri;
namespace uri = qor::protocol::network::uri;

TEST(Uri, Components)
{
    // An empty string or port 0 in a row means that the component is absent.
    struct Case {
        char const* text;
        char const* scheme;
        char const* user;
        char const* password;
        char const* host;
        unsigned short port;
        char const* path;
        char const* query;
        char const* fragment;
    } const cases[] = {
        {"x://u:p@h:8080/a/b?k=1&m=2#top", "x", "u", "p", "h", 8080, "/a/b", "k=1&m=2", "top"},
        {"x://h", "x", "", "", "h", 0, "/", "", ""},
        {"x://", "x", "", "", "", 0, "/", "", ""},
        {"X://H", "X", "", "", "H", 0, "/", "", ""},
        {"http://h:80abc/", "http", "", "", "h", 80, "/", "", ""},
        {"x://u@h/", "x", "", "", "h", 0, "/", "", ""},
        {"x://u:@h:65535/p", "x", "u", "", "h", 65535, "/p", "", ""},
        {"x://u@", "x", "", "", "", 0, "/", "", ""},
        {"x://h/a%20b+c?q=%41", "x", "", "", "h", 0, "/a%20b+c", "q=%41", ""},
        // '?' and '#' end the authority, and the fragment starts at the first '#'.
        {"x://h?k=1", "x", "", "", "h", 0, "/", "k=1", ""},
        {"x://h#x", "x", "", "", "h", 0, "/", "", "x"},
        {"x://h:81?k=1#f", "x", "", "", "h", 81, "/", "k=1", "f"},
        {"x://h/p#f?q", "x", "", "", "h", 0, "/p", "", "f?q"},
        {"x://h/p?q#f?g", "x", "", "", "h", 0, "/p", "q", "f?g"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        Uri const uri(c.text);
        EXPECT_EQ(uri.GetScheme(), c.scheme);
        EXPECT_EQ(uri.GetUser(), c.user);
        EXPECT_EQ(uri.GetPass(), c.password);
        EXPECT_EQ(uri.GetHost(), c.host);
        EXPECT_EQ(uri.GetPort(), c.port);
        EXPECT_EQ(uri.GetPath(), c.path);
        EXPECT_EQ(uri.GetQuery(), c.query);
        EXPECT_EQ(uri.GetFragment(), c.fragment);
    }
}

// The ports that are refused show the allowed range of 1 to 65535. "0x50" is read as 0 because
// only the leading "0" is digits. Texts with no digits after ':', including the bracketed "[::1]",
// end in the "stol" message.
TEST(Uri, RefusedTexts)
{
    struct Case {
        char const* text;
        char const* message;
    } const cases[] = {
        {"", "Failed to parse the URI"},
        {"x", "URI failed to parse the authority"},
        {"x:", "Failed to parse the URI"},
        {"x:y", "URI failed to parse the authority"},
        {"x:/y", "URI failed to parse the authority"},
        {"x://h:/", "stol"},
        {"x://[::1]:80/", "stol"},
        {"x://h:99999999999999999999/", "stol"},
        {"x://h:0/", "Failed to parse port: Port value 0 not allowed"},
        {"x://h:0x50/", "Failed to parse port: Port value 0 not allowed"},
        {"x://h:65536/", "Failed to parse port: Port value 65536 not allowed"},
        {"x://h:-80/", "Failed to parse port: Port value -80 not allowed"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        // MessageOf runs the lambda and returns what() of the std::exception it throws.
        EXPECT_EQ(testing_support::MessageOf<std::exception>([&] { Uri{c.text}; }), c.message);
    }
    // The three types show where each message comes from: std::stol throws out_of_range on
    // overflow and invalid_argument when there are no digits, while the range check throws
    // runtime_error.
    EXPECT_THROW(Uri("x://h:99999999999999999999/"), std::out_of_range);
    EXPECT_THROW(Uri("x://h:/"), std::invalid_argument);
    EXPECT_THROW(Uri("x://h:0/"), std::runtime_error);
}

// The original is destroyed before the getters are read, so each copy and each move must hold the
// text its getters return; results that still pointed into the source would dangle.
TEST(Uri, CopiesAndMovesViewTheirOwnText)
{
    auto original = std::make_unique<Uri>("x://short/p?q#f");
    Uri copy = *original;
    Uri moved = std::move(*original);
    original.reset();
    for (auto const* uri : {&copy, &moved}) {
        EXPECT_EQ(uri->GetHost(), "short");
        EXPECT_EQ(uri->GetPath(), "/p");
        EXPECT_EQ(uri->GetQuery(), "q");
        EXPECT_EQ(uri->GetFragment(), "f");
    }
}

// Both passing to a Uri const& parameter and copy-initialisation compile only if the constructor
// from std::string is not explicit.
TEST(Uri, ConvertsImplicitlyFromText)
{
    auto const port = [](Uri const& uri) { return uri.GetPort(); };
    EXPECT_EQ(port(std::string("x://h:81/")), 81);
    Uri const assigned = std::string("x://h:82/");
    EXPECT_EQ(assigned.GetPort(), 82);
}

// Letters, digits and the kept punctuation in the second row pass unchanged, and so does '%',
// which is why "a%20b" is not encoded twice. Every other byte, including '+', NUL and bytes above
// 0x7f, becomes '%' followed by two uppercase hex digits.
TEST(UriCoding, Encode)
{
    struct Case {
        std::string text;
        char const* encoded;
    } const cases[] = {
        {"a b+c/\xc3\xa4", "a%20b%2Bc/%C3%A4"},
        {"AZaz09#%&-./:=?@_~", "AZaz09#%&-./:=?@_~"},
        {"!\"$'()*,;<>[\\]^`{|}", "%21%22%24%27%28%29%2A%2C%3B%3C%3E%5B%5C%5D%5E%60%7B%7C%7D"},
        {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
        {"a%20b", "a%20b"},
        {"", ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.encoded);
        EXPECT_EQ(uri::Encode(c.text), c.encoded);
    }
}

// '+' decodes to a space and hex digits of either case are accepted. As "%4g" and "%4" show, the
// two characters after '%' are consumed but only their leading hex digits count, so both give byte
// 4. With no hex digit at all, std::stoul throws.
TEST(UriCoding, Decode)
{
    struct Case {
        char const* text;
        std::string decoded;
    } const cases[] = {
        {"a+b%2Bc%20d", "a b+c d"},
        {"%C3%a4", "\xc3\xa4"},
        {"%4g", "\x04"},
        {"%4", "\x04"},
        {"%00x", std::string("\0x", 2)},
        {"plain", "plain"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(uri::Decode(c.text), c.decoded);
    }
    for (char const* text : {"%", "%zz", "a%"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(testing_support::MessageOf<std::invalid_argument>([&] { uri::Decode(text); }), "stoul");
    }
    // Encoding and then decoding returns the original text, '+' included, because Encode writes
    // '+' as %2B.
    EXPECT_EQ(uri::Decode(uri::Encode("a b+c/\xc3\xa4!")), "a b+c/\xc3\xa4!");
}

} // namespace
