/*
 * Checks how Path reads a text into segments, an extension and a query, prints itself back,
 * compares with other paths, cuts subpaths and makes paths relative to a base, and how Query reads
 * parameters. Most tests are tables of rows run in a loop, each row named by SCOPED_TRACE so a
 * failure shows which input broke. Segments are read back through SegmentsOf, and expected errors
 * are matched by their exact message through MessageOf, so a change to any error text must be made
 * here too.
 */
#include <qor/protocol/network/http/uri/Path.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using qor::protocol::network::http::uri::Path;
using qor::protocol::network::http::uri::Query;
using Segments = std::vector<std::string>;

// Reads the segments back through Size and At, the view any caller gets; the extension is never
// among them, as the ".tar.gz" row shows.
Segments SegmentsOf(Path const& path)
{
    Segments segments;
    for (std::size_t i = 0; i < path.Size(); ++i)
        segments.push_back(path.At(i));
    return segments;
}

TEST(Path, SegmentsExtensionsAndTexts)
{
    // Each row gives the input, the segments expected, the extension split off the last segment
    // and what ToString prints. Doubled and trailing slashes leave no segment, yet "/a/?x=1" keeps
    // an empty last segment. Slashes after '?' still split ("/a?r=/b/c" gives a, b, c). Both ""
    // and "/" read as the single segment "/". The extension starts at the first dot, so "b.tar.gz"
    // gives ".tar.gz".
    struct Case {
        char const* text;
        Segments segments;
        char const* extension;
        char const* printed;
    } const cases[] = {
        {"", {"/"}, "", "/"},
        {"/", {"/"}, "", "/"},
        {"/a//b/", {"a", "b"}, "", "/a/b"},
        {"/a/b.tar.gz?x=1", {"a", "b"}, ".tar.gz", "/a/b.tar.gz"},
        {"/a/?x=1", {"a", ""}, "", "/a/"},
        {"/a?r=/b/c", {"a", "b", "c"}, "", "/a/b/c"},
        {"/a/b.txt/", {"a", "b"}, "", "/a/b"},
        {"/data/file.json?x=1", {"data", "file"}, ".json", "/data/file.json"},
        {"relative/x.html", {"relative", "x"}, ".html", "/relative/x.html"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        Path const path(c.text);
        EXPECT_EQ(SegmentsOf(path), c.segments);
        EXPECT_EQ(path.GetExtension(), c.extension);
        EXPECT_EQ(path.ToString(), c.printed);
    }
    // A path built from segments and an extension glues the extension to the last segment, or to
    // the root slash when there are none.
    EXPECT_EQ(Path({}, ".x").ToString(), "/.x");
    EXPECT_EQ(Path({"a", "b"}, ".json").ToString(), "/a/b.json");
}

TEST(Path, QueryParameters)
{
    // The query runs to the end of the text, so "#frag" stays inside the value of y.
    Path const path("/a/b.tar.gz?x=1&y=two#frag");
    EXPECT_EQ(path.GetQuery().GetParam("x"), "1");
    EXPECT_EQ(path.GetQuery().GetParam("y"), "two#frag");
    // Without '?' the whole text is read as parameters.
    EXPECT_EQ(Path("/a=b/c").GetQuery().GetParam("/a"), "b/c");

    // Rows list only the pairs Query must find: a repeated key keeps its first value, "a=" and a
    // bare "b" are not kept, "%20" stays undecoded, an empty key is kept, and "c=3=4" ends the
    // value at the second '='.
    struct Case {
        char const* text;
        std::map<std::string, std::string> parameters;
    } const cases[] = {
        {"?a=1&a=2", {{"a", "1"}}},
        {"?a=&b", {}},
        {"x=%20", {{"x", "%20"}}},
        {"?=1&&c=3=4", {{"", "1"}, {"c", "3"}}},
        {"", {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        Query const query(c.text);
        for (auto const& [key, value] : c.parameters)
            EXPECT_EQ(query.GetParam(key), value);
        // The text rebuilt from the expected pairs alone, with a trailing '&', must equal the
        // parsed query, so any pair that was dropped must leave no trace and the trailing '&' must
        // add none.
        std::string rebuilt = "?";
        for (auto const& [key, value] : c.parameters)
            rebuilt += key + "=" + value + "&";
        EXPECT_EQ(query, Query(rebuilt));
    }
    // An empty value counts as absent for HasParam too, and GetParam on a missing key throws the
    // std::map::at error instead of returning an empty value.
    EXPECT_FALSE(Query("?a=").HasParam("a"));
    EXPECT_EQ(testing_support::MessageOf<std::out_of_range>([] { Query("?a=1").GetParam("b"); }), "map::at");
}

// Equality ignores doubled and trailing slashes but counts the query and the extension. StartsWith
// compares segments only, so the query is ignored in both directions, "/" is a prefix of every
// path, and a longer path is a prefix of none.
TEST(Path, Comparisons)
{
    Path const plain("/a/b");
    Path const withQuery("/a/b?x=1");
    Path const withExtension("/a/b.txt");
    EXPECT_EQ(plain, Path("//a/b/"));
    EXPECT_NE(plain, withQuery);
    EXPECT_NE(plain, withExtension);
    EXPECT_TRUE(plain.StartsWith(withQuery));
    EXPECT_TRUE(withQuery.StartsWith(plain));
    EXPECT_TRUE(plain.StartsWith(Path("/")));
    EXPECT_TRUE(plain.StartsWith(Path("/a")));
    EXPECT_FALSE(plain.StartsWith(Path("/b")));
    EXPECT_FALSE(plain.StartsWith(Path("/a/b/c")));
}

// Subpath(start, end) includes end: (0, 1) of a, b, c gives a, b and still prints the whole path's
// ".txt", while (1, 1) of "/x/a.b/y" takes ".b" from the chosen segment. An npos end runs to the
// last segment. With three segments, index 3 is out of range both as start and as end, and a start
// past the end throws length_error.
TEST(Path, Subpaths)
{
    Path const path("/a/b/c.txt");
    EXPECT_EQ(SegmentsOf(path.Subpath(0, 1)), (Segments{"a", "b"}));
    EXPECT_EQ(path.Subpath(0, 1).ToString(), "/a/b.txt");
    EXPECT_EQ(SegmentsOf(path.Subpath(1, std::string::npos)), (Segments{"b", "c"}));

    Path const middle("/x/a.b/y");
    auto const one = middle.Subpath(1, 1);
    EXPECT_EQ(SegmentsOf(one), Segments{"a"});
    EXPECT_EQ(one.GetExtension(), ".b");

    EXPECT_EQ(testing_support::MessageOf<std::out_of_range>([&] { path.Subpath(3, 3); }),
              "start index is greater than max number of parts");
    EXPECT_EQ(testing_support::MessageOf<std::out_of_range>([&] { path.Subpath(0, 3); }),
              "end index is greater than max number of parts");
    EXPECT_THROW(path.Subpath(2, 1), std::length_error);
    EXPECT_THROW(path.At(3), std::out_of_range);
}

// The base need not be a whole prefix: from "/a/x", "/a/b/c" keeps b, c after the shared "a",
// while a base longer than the path, or one with another first segment, is refused. "." and ".."
// stay as segments. A ".." is refused only when it would climb above the base, and an empty
// segment neither steps down nor climbs.
TEST(Path, RelativePaths)
{
    struct Case {
        char const* path;
        char const* base;
        Segments segments;
        char const* printed;
    } const cases[] = {
        {"/a/b/c", "/a/x", {"b", "c"}, "/b/c"},
        {"/a/b/c.txt", "/a/b", {"c"}, "/c.txt"},
        {"/a/b.json", "/a/b", {}, "/.json"},
        {"/a/b", "/", {"a", "b"}, "/a/b"},
        {"/static/x/../y", "/static", {"x", "..", "y"}, "/x/../y"},
        {"/static/./f", "/static", {".", "f"}, "/./f"},
        // An empty segment is no step down, and no climb either.
        {"/a/?/x/../b", "/a", {"", "x", "..", "b"}, "//x/../b"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " from " + c.base);
        auto const relative = Path(c.path).RelativeFrom(Path(c.base));
        EXPECT_EQ(SegmentsOf(relative), c.segments);
        EXPECT_EQ(relative.ToString(), c.printed);
    }

    struct Refused {
        char const* path;
        char const* base;
        char const* message;
    } const refused[] = {
        {"/a/b/c", "/x", "No commom root"},
        {"/a", "/a/b", "No commom root"},
        {"/static/../etc/passwd", "/static", "Relative path climbs above its base"},
        {"/static/x/../../etc", "/static", "Relative path climbs above its base"},
        {"/static/..", "/static", "Relative path climbs above its base"},
        {"/static/./..", "/static", "Relative path climbs above its base"},
        {"/a..", "/a", "Relative path climbs above its base"},       // nothing left but the extension ".."
        {"/../x", "/", "Relative path climbs above its base"},       // the root as base
        {"/a/?/../b", "/a", "Relative path climbs above its base"},  // "//../b"
    };
    // Every refusal is a std::runtime_error whose message names the cause; these texts must match
    // exactly.
    for (auto const& c : refused) {
        SCOPED_TRACE(std::string(c.path) + " from " + c.base);
        EXPECT_EQ(testing_support::MessageOf<std::runtime_error>([&] { Path(c.path).RelativeFrom(Path(c.base)); }),
                  c.message);
    }
    EXPECT_EQ(testing_support::MessageOf<std::runtime_error>([] { Path("/a").RelativeFrom(Path({}, "")); }),
              "No commom root");
}

// operator[] hands out a writable segment, and ToString reflects the change.
TEST(Path, SegmentsCanBeChangedInPlace)
{
    Path path("/a/b");
    path[1] = "c";
    EXPECT_EQ(path.ToString(), "/a/c");
}

} // namespace
