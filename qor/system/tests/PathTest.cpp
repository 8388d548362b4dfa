/*
 * Tests the path helpers: the executable path from the proc self/exe link, library paths looked up
 * among loaded libraries, the list of loaded library file names, and tilde expansion in
 * ProcessPath. For the PathTest cases, FakeHostTest points the proc root at a temporary folder, so
 * they see only the links they create. The plain Path cases use the real process.
 */
#include "qor/system/Path.h"

#include "FakeHost.h"
#include "testing/ScopedEnv.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <unistd.h>

namespace {

using namespace qor::system;

class PathTest : public testing_support::FakeHostTest {};

TEST_F(PathTest, ExecutableIsTheTargetOfSelfExe)
{
    std::filesystem::create_directories(Dir() / "proc/self");
    std::filesystem::create_symlink("/opt/app/bin/service", Dir() / "proc/self/exe");
    EXPECT_EQ(GetPath(), boost::filesystem::path("/opt/app/bin/service"));
    EXPECT_EQ(GetExecutablePath(), boost::filesystem::path("/opt/app/bin/service"));
    // The fallback is used only when reading the link fails, so here it is ignored.
    EXPECT_EQ(GetExecutablePath("/fallback"), boost::filesystem::path("/opt/app/bin/service"));
}

TEST_F(PathTest, UnreadableLinkThrowsAndFallbackIsUsed)
{
    // No self/exe link exists under the fake proc root, so reading it fails with ENOENT.
    try {
        GetPath();
        FAIL() << "no exception";
    } catch (std::system_error const& error) {
        EXPECT_EQ(error.code(), std::error_code(ENOENT, std::system_category()));
    }
    EXPECT_EQ(GetExecutablePath("/fallback"), boost::filesystem::path("/fallback"));
}

TEST_F(PathTest, OverlongLinkIsOutOfRange)
{
    std::filesystem::create_directories(Dir() / "proc/self");
    // A target of 2048 characters, one slash plus 2047, is too long for GetPath, which throws
    // out_of_range rather than system_error. The fallback overload covers this case too.
    std::filesystem::create_symlink("/" + std::string(2047, 'x'), Dir() / "proc/self/exe");
    try {
        GetPath();
        FAIL() << "no exception";
    } catch (std::out_of_range const& error) {
        EXPECT_STREQ(error.what(), "Index is out of range of array");
    }
    EXPECT_EQ(GetExecutablePath("/fallback"), boost::filesystem::path("/fallback"));
}

TEST(Path, RealExecutableIsThisTest)
{
    EXPECT_EQ(GetPath().filename(), "qor_system_test");
    // The test binary carries no extension here, so the executable extension is empty.
    EXPECT_EQ(GetExecutableExtension(), "");
}

TEST(Path, LibraryPathOfTheSystemLibrary)
{
    // The short name resolves to the loaded lib...so file, possibly with a version suffix.
    auto const path = GetLibraryPath("qor_system");
    EXPECT_TRUE(path.filename().string().starts_with("libqor_system.so")) << path;
    EXPECT_TRUE(boost::filesystem::exists(path)) << path;
    EXPECT_EQ(boost::filesystem::canonical(path), boost::filesystem::canonical(QOR_SYSTEM_LIBRARY));
}

TEST(Path, LibraryNamesWithADotAreUsedAsGiven)
{
    // A name containing a dot gets no lib prefix or .so suffix added.
    auto const path = GetLibraryPath("libqor_system.so.1");
    EXPECT_EQ(path.filename(), "libqor_system.so.1");
    EXPECT_EQ(GetPath("libqor_system.so.1"), path);
}

TEST(Path, LibraryThatIsNotLoadedIsNotFound)
{
    try {
        GetPath("libqor_not_there.so");
        FAIL() << "no exception";
    } catch (std::system_error const& error) {
        EXPECT_EQ(error.code(), std::error_code(ENOENT, std::system_category()));
        EXPECT_TRUE(std::string(error.what()).starts_with("Failed to open the handle to 'libqor_not_there.so'"));
    }
    EXPECT_THROW(GetLibraryPath("qor_not_there"), std::system_error);
    // Only the overload with a fallback swallows the lookup error.
    EXPECT_EQ(GetLibraryPath("qor_not_there", "/fallback"), boost::filesystem::path("/fallback"));
}

TEST(Path, LoadedLibrariesAreFileNamesOfSharedLibraries)
{
    auto const libraries = GetLoadedLibraries();
    EXPECT_NE(std::find(libraries.begin(), libraries.end(), "libqor_system.so.1"), libraries.end());
    for (auto const& library : libraries) {
        SCOPED_TRACE(library);
        EXPECT_EQ(library.find('/'), std::string::npos);
        EXPECT_TRUE(library.starts_with("lib"));
        EXPECT_NE(library.find(".so"), std::string::npos);
    }
    // Only shared libraries are listed, not the executable itself.
    EXPECT_EQ(std::find(libraries.begin(), libraries.end(), "qor_system_test"), libraries.end());
}

TEST(Path, ProcessPathExpandsALeadingTilde)
{
    testing_support::ScopedEnv env;
    env.Set("HOME", "/home/u");
    struct Case {
        char const* path;
        char const* expected;
    };
    Case const cases[] = {
        {"~", "/home/u"},
        {"~/x", "/home/u/x"},
        {"~user/x", "/home/uuser/x"},
        {"/a/~/b", "/a/~/b"},
        {"relative", "relative"},
        {"", ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ProcessPath(c.path), boost::filesystem::path(c.expected));
    }
    // With HOME unset the tilde is left as written.
    env.Unset("HOME");
    EXPECT_EQ(ProcessPath("~/x"), boost::filesystem::path("~/x"));
}

} // namespace
