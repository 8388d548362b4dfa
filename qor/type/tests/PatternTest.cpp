/*
 * Tests Pattern: empty text is false, conversion compiles ECMAScript, GetRegex honours the
 * caller's flags, bad text fails only when compiled, plus copy, move, swap, comparison and
 * printing.
 */
#include "qor/type/regex/Pattern.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using qor::type::regex::Pattern;

TEST(Pattern, EmptyTextMeansNoPattern)
{
    EXPECT_FALSE(Pattern());
    EXPECT_FALSE(Pattern(""));
    EXPECT_TRUE(Pattern("a+"));
}

TEST(Pattern, ConversionCompilesAsEcmaScript)
{
    std::regex const regex = Pattern(R"(\d+(?=px))");
    std::smatch match;
    std::string const text = "width 120px";
    ASSERT_TRUE(std::regex_search(text, match, regex));
    // The lookahead (?=px) must match but is not consumed, so the match is 120 alone.
    EXPECT_EQ(match.str(), "120");
}

TEST(Pattern, GetRegexUsesTheGivenFlags)
{
    Pattern const pattern("ABC");
    EXPECT_FALSE(std::regex_match("abc", pattern.GetRegex(std::regex_constants::ECMAScript)));
    // With no grammar flag std::regex defaults to ECMAScript, so only the case option differs
    // between these two calls.
    EXPECT_TRUE(std::regex_match("abc", pattern.GetRegex(std::regex_constants::icase)));
}

TEST(Pattern, BadPatternFailsWhenCompiledNotWhenMade)
{
    Pattern pattern("(unbalanced");
    EXPECT_THROW(pattern.GetRegex(std::regex_constants::ECMAScript), std::regex_error);
    EXPECT_THROW(static_cast<std::regex>(pattern), std::regex_error);
}

TEST(Pattern, CopyMoveSetAndCompare)
{
    Pattern a("x.y");
    Pattern b(a);
    EXPECT_EQ(a, b);
    Pattern c(std::move(a));
    // The moved-from source is expected to hold empty text and so test false.
    EXPECT_FALSE(a);
    EXPECT_EQ(c, b);
    c.SetPattern("other");
    EXPECT_NE(c, b);
    EXPECT_EQ(c.GetPattern(), "other");
    swap(b, c);
    EXPECT_EQ(b.GetPattern(), "other");
    EXPECT_EQ(c.GetPattern(), "x.y");
    // The embedded NUL makes the second text three bytes long, so the two differ.
    EXPECT_NE(Pattern("ab"), Pattern(std::string("ab\0", 3)));
}

TEST(Pattern, PrintsTheTextUnescaped)
{
    std::ostringstream out;
    out << Pattern(R"(a"b\d)");
    EXPECT_EQ(out.str(), R"({"pattern":"a"b\d"})");
}

} // namespace
