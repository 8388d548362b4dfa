/*
 * Tests the logger Name grammar. A name is either "*" alone, or dot-separated segments, each
 * optionally followed by one bracketed decimal index. A segment is either one or two letters, or
 * at least three characters that start with a letter, continue with letters, digits, '_' or '-',
 * and end with a letter or digit. The exhaustive test checks Name::Validate against that grammar
 * as a regular expression. The last test covers equality, hashing and printing by text.
 */
#include "qor/logging/Name.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace {

using qor::logging::Name;

TEST(Name, AcceptsTheGrammarAndRefusesTheRest)
{
    // "a12" and "a-1" pass as three-character segments, while the invalid "a1" fails because a
    // two-character segment must be letters only.
    char const* const valid[] = {"x[0]", "qor.object", "qor.protocol.network.http.client", "a-b.c_d[12]",
                                 "ScopeTimings", "*", "ab", "a12", "a-1", "qor.object[3].x", "A", "a.b.c"};
    for (char const* text : valid) {
        SCOPED_TRACE(text);
        EXPECT_NO_THROW(Name{text});
    }
    // The refused texts include a zero byte inside the text, an empty index, a negative index, two
    // indexes in a row, and "*" mixed with other segments.
    std::string const invalid[] = {"", ".a", "a.", "a..b", "a[]", "a[-1]", "qor.*", "*.x", "a b", "a1", "a_",
                                   "a-", "qor.object[3]x", "abc ", "1ab", "_ab", "ab_", "a[1", "a]1", "**",
                                   std::string("ab\0c", 4), "a[1][2]", "abc-"};
    for (std::string const& text : invalid) {
        SCOPED_TRACE(text);
        try {
            Name name(text);
            ADD_FAILURE() << "accepted";
        } catch (std::invalid_argument const& e) {
            // The text of a name with a zero byte ends there in what().
            EXPECT_STREQ(e.what(), ("The logger name was invalid, it should be a dot seperated name: " + text).c_str());
        }
    }
}

// The library matches names by hand; every short text over the characters
// that matter must get the verdict of the grammar's regular expression.
TEST(Name, AgreesWithTheRegularExpressionOnEveryShortText)
{
    std::regex const grammar(
        R"(^(([A-Za-z][A-Za-z0-9_-]+[A-Za-z0-9](\[[0-9]+\])?|[A-Za-z]{1,2}(\[[0-9]+\])?)((\.([A-Za-z][A-Za-z0-9_-]+[A-Za-z0-9](\[[0-9]+\])?|[A-Za-z]{1,2}(\[[0-9]+\])?))+)?|\*)$)");
    // Nine characters over lengths 0 to 5 give 1 + 9 + 81 + 729 + 6561 + 59049 = 66430 texts.
    std::string const alphabet = "a1_-.[]* ";
    std::vector<std::string> texts{""};
    for (std::size_t length = 1; length <= 5; ++length) {
        std::vector<std::string> longer;
        for (auto const& text : texts) {
            // Only texts exactly one shorter are extended, so each length is built once from the
            // previous one.
            if (text.size() + 1 != length)
                continue;
            for (char c : alphabet)
                longer.push_back(text + c);
        }
        texts.insert(texts.end(), longer.begin(), longer.end());
    }
    for (std::string const& text : texts) {
        ASSERT_EQ(Name::Validate(text.data(), text.size()), std::regex_match(text, grammar)) << '"' << text << '"';
    }
}

TEST(Name, ComparesHashesAndPrintsByText)
{
    Name const a("qor.object");
    Name const b(std::string("qor.object"));
    // This constructor takes a length, so only the first 10 characters, "qor.object", are used.
    Name const c("qor.objects", 10);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    // The hash equals the std::string hash of the text.
    EXPECT_EQ(std::hash<Name>{}(a), std::hash<std::string>{}("qor.object"));
    std::unordered_set<Name> set{a, b};
    EXPECT_EQ(set.size(), 1u);
    std::ostringstream stream;
    stream << Name("*") << Name("x[0]");
    // Each name prints in double quotes, with no separator between them.
    EXPECT_EQ(stream.str(), "\"*\"\"x[0]\"");
    // A null pointer throws instead of being read.
    EXPECT_THROW(Name(static_cast<char const*>(nullptr)), std::invalid_argument);
}

} // namespace
