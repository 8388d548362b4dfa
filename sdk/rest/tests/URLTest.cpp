/*
 * Tests URLDecode's percent-decoding and ResolvePath's mapping of a request URL onto a path below
 * a web root. The fixture builds a real tree in a temporary directory, with links that point
 * inside the root, outside it and nowhere. ResolvePath must follow links and return a path inside
 * the canonical root, or nothing.
 */
#include <halvoran/application/core/URL.h>

#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace Halvoran::Application::Core::URL;

TEST(URLDecode, Table)
{
    // A decoded value of nullopt marks input that decoding refuses.
    struct Row {
        char const* text;
        std::optional<std::string> decoded;
    } const rows[] = {
        {"", ""},
        {"a%20b", "a b"},
        {"a+b", "a+b"},
        {"%41%42", "AB"},
        {"%ff%FF", "\xff\xff"},
        {"%2e%2E/x", "../x"},
        {"abc%4", std::nullopt},
        {"%", std::nullopt},
        {"a%", std::nullopt},
        {"%zz", std::nullopt},
        {"%4g", std::nullopt},
        {"%-1", std::nullopt},
        {"%+1", std::nullopt},
        {"% 1", std::nullopt},
        {"%00", std::nullopt},
        {"a%00b", std::nullopt},
    };
    // Hex digits of either case decode and + stays +; an escape that is cut short or holds a
    // non-hex or signed digit is refused, and %00 is refused anywhere.
    for (auto const& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(URLDecode(row.text), row.decoded);
    }
    // Built with an explicit length of 16 so the NUL stays in the string; a raw NUL is refused
    // just like %00.
    EXPECT_EQ(URLDecode(std::string("/index.html\0.png", 16)), std::nullopt);
}

class ResolvePathTest : public testing_support::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        WriteFile("root/index.html", "<p>");
        WriteFile("root/sub/a b.png", "png");
        WriteFile("secret.txt", "secret");
        // inside points within the root, while out.txt and up point out of it.
        std::filesystem::create_directory_symlink(Dir() / "root" / "sub", Dir() / "root" / "inside");
        std::filesystem::create_symlink(Dir() / "secret.txt", Dir() / "root" / "out.txt");
        std::filesystem::create_directory_symlink(Dir(), Dir() / "root" / "up");
        // Made canonical so the expected paths match what ResolvePath returns even when the
        // temporary directory is itself reached through a link.
        root_ = std::filesystem::canonical(Dir() / "root").string();
    }

    std::string root_;
};

TEST_F(ResolvePathTest, PathsBelowTheRoot)
{
    struct Row {
        char const* url;
        char const* file;
    } const rows[] = {
        {"/index.html", "index.html"},
        {"index.html?x=1#top", "index.html"},
        {"/sub/a%20b.png", "sub/a b.png"},
        {"//sub/./a%20b.png", "sub/a b.png"},
        {"/inside/a%20b.png", "sub/a b.png"},
        {"/missing/file.js", "missing/file.js"},
        {"/", ""},
    };
    // Query and fragment are dropped, leading and doubled slashes and "." collapse, escapes
    // decode, links inside are followed to their targets, a missing file still resolves, and "/"
    // gives the root.
    for (auto const& row : rows) {
        SCOPED_TRACE(row.url);
        auto const resolved = ResolvePath(root_, row.url);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(*resolved, boost::filesystem::path(root_) / row.file);
    }
}

TEST_F(ResolvePathTest, NothingLeavesTheRoot)
{
    // Plain or escaped "..", links out of the root, NUL and malformed escapes all give nothing.
    for (auto const* url : {"/../secret.txt", "/sub/../../secret.txt", "/%2e%2e/secret.txt", "/sub/%2E%2E/index.html",
                            "/out.txt", "/up/secret.txt", "/a%00b", "/%zz", "/%"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(ResolvePath(root_, url));
    }
    // A root that does not exist resolves nothing.
    EXPECT_FALSE(ResolvePath(Dir() / "no-such-root", "/index.html"));
}

// A link whose target is missing leads out as surely as one whose target
// exists: whoever opens the result for writing creates the target.
TEST_F(ResolvePathTest, DanglingLinksAreFollowed)
{
    std::filesystem::create_directory(Dir() / "outside");
    std::filesystem::create_symlink(Dir() / "outside" / "missing", Dir() / "root" / "dang");
    std::filesystem::create_symlink("../../outside/new.txt", Dir() / "root" / "sub" / "rel");
    std::filesystem::create_directory_symlink(Dir() / "nowhere", Dir() / "root" / "gone");
    std::filesystem::create_symlink("dang", Dir() / "root" / "chain");
    std::filesystem::create_symlink("loop", Dir() / "root" / "loop");
    // Absolute and relative links to missing targets outside, a link to a missing directory, a
    // chain through dang and a link to itself all give nothing.
    for (auto const* url : {"/dang", "/sub/rel", "/gone/x.txt", "/chain", "/loop", "/loop/x"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(ResolvePath(root_, url));
    }

    // One whose target would lie inside resolves to that target.
    std::filesystem::create_symlink("sub/later.png", Dir() / "root" / "soon");
    std::filesystem::create_symlink(Dir() / "root" / "sub" / "new", Dir() / "root" / "deep");
    // A relative target is read from the link's own directory, giving sub/later.png under the
    // root.
    EXPECT_EQ(ResolvePath(root_, "/soon"), boost::filesystem::path(root_) / "sub" / "later.png");
    // Missing parts below the link's target are appended to it.
    EXPECT_EQ(ResolvePath(root_, "/deep/x/y.js"), boost::filesystem::path(root_) / "sub" / "new" / "x" / "y.js");
}

} // namespace
