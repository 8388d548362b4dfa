/*
 * Checks the UTF-8 and wide-string conversions in both directions over a table of cases, including
 * a four-byte sequence that becomes a two-unit surrogate pair. It also checks that malformed input
 * in either direction throws std::range_error with the converter's message.
 */
#include "qor/system/Utf8.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::system;

TEST(Utf8, ConvertsBothWaysWithSurrogatePairs)
{
    struct Case {
        char const* name;
        std::string utf8;
        std::wstring wide;
    };
    Case const cases[] = {
        {"ascii", "plain", L"plain"},
        {"two bytes", "\xc3\xa9", std::wstring{0xe9}},
        {"three bytes", "\xe2\x82\xac", std::wstring{0x20ac}},
        {"above U+FFFF", "\xf0\x9f\x98\x80", std::wstring{static_cast<wchar_t>(0xd83d), static_cast<wchar_t>(0xde00)}},
        {"empty", "", L""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
    }
}

TEST(Utf8, InvalidInputIsARangeError)
{
    try {
        Utf8ToWide("\xff\xfe");
        FAIL() << "no exception";
    } catch (std::range_error const& error) {
        // The expected text is the message std::wstring_convert gives from from_bytes, so the
        // conversion passes that exception through unchanged.
        EXPECT_STREQ(error.what(), "wstring_convert::from_bytes");
    }
    try {
        // A lone high surrogate followed by an ordinary character is not a valid pair, so encoding
        // fails.
        WideToUtf8(std::wstring{static_cast<wchar_t>(0xd800)} + L"x");
        FAIL() << "no exception";
    } catch (std::range_error const& error) {
        EXPECT_STREQ(error.what(), "wstring_convert::to_bytes");
    }
}

} // namespace
