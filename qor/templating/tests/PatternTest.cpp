/*
 * Unit tests that pin the templating Pattern's value behaviour. A default pattern is empty and
 * tests false, and its text can be read and replaced. Equality compares the exact text. Copy,
 * move, swap and self-assignment keep each text where expected, and a move leaves the source
 * empty. The stream form writes the text between quotes with no escaping.
 */
#include <qor/templating/Pattern.h>

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

namespace {

using qor::templating::Pattern;

TEST(Pattern, HoldsOneTemplateText)
{
    Pattern const empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.GetPattern(), "");

    Pattern pattern("{{a}}");
    EXPECT_TRUE(pattern);
    EXPECT_EQ(pattern.GetPattern(), "{{a}}");
    pattern.SetPattern("{{b}}");
    EXPECT_EQ(pattern.GetPattern(), "{{b}}");
}

TEST(Pattern, ComparesByText)
{
    EXPECT_EQ(Pattern("x"), Pattern("x"));
    EXPECT_NE(Pattern("x"), Pattern("y"));
    // A trailing blank makes the texts unequal, so the text is compared exactly, without trimming.
    EXPECT_NE(Pattern("x"), Pattern("x "));
    EXPECT_EQ(Pattern(), Pattern(""));
}

TEST(Pattern, CopiesMovesAndSwaps)
{
    Pattern source("text");
    Pattern copy(source);
    EXPECT_EQ(copy, source);

    Pattern moved(std::move(source));
    EXPECT_EQ(moved.GetPattern(), "text");
    EXPECT_FALSE(source) << "a moved-from pattern is empty";

    Pattern other("other");
    swap(moved, other);
    EXPECT_EQ(moved.GetPattern(), "other");
    EXPECT_EQ(other.GetPattern(), "text");

    other = moved;
    EXPECT_EQ(other.GetPattern(), "other");
    EXPECT_EQ(moved.GetPattern(), "other");

    Pattern& self = other;
    // Assigning an object to itself through a reference must leave its text intact.
    other = self;
    EXPECT_EQ(other.GetPattern(), "other");
}

TEST(Pattern, PrintsAsAJsonLikeObjectWithoutEscaping)
{
    std::ostringstream out;
    out << Pattern("a \"b\"") << '|' << Pattern();
    // The inner quotes come out raw, so the printed form is not valid JSON whenever the text holds
    // a quote.
    EXPECT_EQ(out.str(), R"({"pattern":"a "b""}|{"pattern":""})");
}

} // namespace
