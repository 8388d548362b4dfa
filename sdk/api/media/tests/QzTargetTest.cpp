/*
 * Checks the base target: splitting text on '/' into parts, joining a range of parts back
 * together, equality, stream printing, and the module and remote-target readers that pick parts by
 * position.
 */
#include "halvoran/application/core/QzTarget.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {
namespace {

using Parts = std::vector<std::string>;

// Captures the operator<< output, which lists the parts in braces, separated by commas.
std::string Printed(QzTarget const& target)
{
    std::ostringstream os;
    os << target;
    return os.str();
}

TEST(QzTargetTest, Split)
{
    // A single trailing separator adds no part, but leading and inner separators, and a second
    // trailing one, each keep an empty part; so "/" gives one empty part and "//" gives two.
    struct Case {
        char const* text;
        Parts parts;
    } const cases[] = {
        {"", {}},
        {"abc", {"abc"}},
        {"a/b/c", {"a", "b", "c"}},
        {"/a", {"", "a"}},
        {"a//b", {"a", "", "b"}},
        {"a/", {"a"}},
        {"a//", {"a", ""}},
        {"/", {""}},
        {"//", {"", ""}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(QzTarget::Split(c.text, '/'), c.parts);
        EXPECT_EQ(QzTarget(c.text, true).PathParts(), c.parts);
    }
}

TEST(QzTargetTest, WithoutSplittingTheTextIsOnePart)
{
    EXPECT_TRUE(QzTarget("", false).PathParts().empty());
    EXPECT_EQ(QzTarget("a/b", false).PathParts(), Parts{"a/b"});
    EXPECT_EQ(QzTarget::Construct("x/y"), Parts{"x/y"});
    EXPECT_TRUE(QzTarget::Construct("").empty());
}

TEST(QzTargetTest, GetTargetJoinsARange)
{
    // {1,3} joins parts 1 and 2, end 0 runs to the last part, end 9 is clamped to the size, a
    // negative start counts from 0, and a start at or past the size gives an empty string.
    QzTarget const t("a/b/c/d", true);
    struct Case {
        int start;
        int end;
        char const* expected;
    } const cases[] = {
        {0, 0, "a/b/c/d"}, {1, 0, "b/c/d"}, {1, 1, ""}, {1, 3, "b/c"}, {2, 1, "c/d"},
        {0, 9, "a/b/c/d"}, {4, 0, ""},      {5, 0, ""}, {-2, 2, "a/b"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.end));
        EXPECT_EQ(t.GetTarget(c.start, c.end), c.expected);
    }
}

TEST(QzTargetTest, EqualityAndPrinting)
{
    EXPECT_EQ(QzTarget("x/y", true), QzTarget("x/y", true));
    // Equality compares the parts, so the unsplit "x/y" differs from the split one, and the match
    // is case-sensitive.
    EXPECT_FALSE(QzTarget("x/y", true) == QzTarget("x/y", false));
    EXPECT_FALSE(QzTarget("x/y", true) == QzTarget("x/Y", true));
    EXPECT_EQ(Printed(QzTarget("x/y", true)), "{x,y}");
    EXPECT_EQ(Printed(QzTarget()), "{}");
    EXPECT_EQ(QzModuleTarget("mod/a").GetModule(), "mod");
    EXPECT_EQ(QzModuleTarget().GetModule(), "");
}

TEST(QzTargetTest, RemoteLocalTarget)
{
    // The local target is everything after the first two parts, and is empty when there is nothing
    // more.
    EXPECT_EQ(QzRemoteTarget("node/peer/a/b").GetLocalTarget(), "a/b");
    EXPECT_EQ(QzRemoteTarget("node/peer").GetLocalTarget(), "");
    EXPECT_EQ(QzRemoteTarget().GetLocalTarget(), "");
}

} // namespace
} // namespace Halvoran::Application::Core
