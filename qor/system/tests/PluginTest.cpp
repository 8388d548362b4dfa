/*
 * Tests plugin discovery, loading and symbol lookup, using copies of one test plugin library
 * placed in a temporary directory. ListPlugins picks files by name prefix and library extension.
 * LoadAll and the Manager singleton keep one handle per loaded path for the whole process. Plugin
 * loads exactly one match, falling back to the system library directory and then to the system
 * loader. SharedLibraryLoader wraps a single handle and can be moved. Because the Manager outlives
 * each test, every test uses plugin names of its own.
 */
#include "qor/system/Plugin.h"

#include "qor/system/Path.h"
#include "qor/system/plugin/Manager.h"

#include "testing/TempDirTest.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

namespace fs = std::filesystem;
using qor::system::Plugin;
using namespace qor::system::plugin;

// Each test loads its own copies of the test plugin: the registry lives for the process.
class PluginTest : public testing_support::TempDirTest {
protected:
    // A copy of the test plugin under `name`; returns its canonical path.
    boost::filesystem::path AddPlugin(fs::path const& name)
    {
        // The canonical path is what ListPlugins reports, so tests can compare results against it
        // directly.
        fs::create_directories((Dir() / name).parent_path());
        fs::copy_file(QOR_SYSTEM_TEST_PLUGIN, Dir() / name);
        return boost::filesystem::canonical((Dir() / name).string());
    }

    std::vector<boost::filesystem::path> Dirs(char const* sub = nullptr) const
    {
        // Wraps one search folder, the temporary directory or a subfolder of it, as the list that
        // ListPlugins and Plugin take.
        return {boost::filesystem::path((sub ? Dir() / sub : Dir()).string())};
    }
};

std::vector<std::string> FileNames(std::vector<boost::filesystem::path> const& paths)
{
    std::vector<std::string> names;
    for (auto const& path : paths)
        names.push_back(path.filename().string());
    return names;
}

TEST_F(PluginTest, ListPluginsMatchesNamePrefixAndLibraryExtensions)
{
    AddPlugin("libfoo.so.1");
    AddPlugin("foo.so");
    AddPlugin("foo.something");
    AddPlugin("libbar.so");
    WriteFile("libfoo.a", "archive");
    WriteFile("libfoo.txt", "text");
    WriteFile("libfoo", "no extension");
    fs::create_directory("libfoo.so");
    fs::create_symlink("libfoo.so.1", "libfoo.so.2");
    fs::create_symlink("missing.so", "libfoo.so.3");

    // Names match with or without lib, and foo.something counts. Left out are libfoo.a, the .txt
    // and extensionless files, the libfoo.so directory and the dangling link. The link libfoo.so.2
    // resolves to libfoo.so.1, which appears once. Results come in the order shown, and matching
    // is case sensitive.
    EXPECT_EQ(FileNames(ListPlugins("foo", Dirs())),
              (std::vector<std::string>{"foo.so", "foo.something", "libfoo.so.1"}));
    EXPECT_EQ(FileNames(ListPlugins("bar", Dirs())), std::vector<std::string>{"libbar.so"});
    EXPECT_TRUE(ListPlugins("Foo", Dirs()).empty());
}

TEST_F(PluginTest, ListPluginsGivesEachFileOnceAcrossDirectories)
{
    // Folder b holds only a link to the file in a, so both folders yield the same canonical path
    // and it is returned once.
    auto const real = AddPlugin("a/libfoo.so.1");
    fs::create_directory("b");
    fs::create_symlink(Dir() / "a/libfoo.so.1", "b/libfoo.so");
    auto const found = ListPlugins("foo", {boost::filesystem::path((Dir() / "a").string()),
                                           boost::filesystem::path((Dir() / "b").string())});
    EXPECT_EQ(found, std::vector<boost::filesystem::path>{real});
}

TEST_F(PluginTest, ListPluginsFailsOnAnUnreadableDirectory)
{
    // A missing search folder is an error, not an empty result.
    EXPECT_THROW(ListPlugins("foo", Dirs("missing")), boost::filesystem::filesystem_error);
}

TEST_F(PluginTest, DefaultDirectoryIsThatOfTheSystemLibrary)
{
    // With no folders given, the search uses the folder that holds the qor_system library.
    auto const found = ListPlugins("qor_system_test_plugin", {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().parent_path(),
              boost::filesystem::canonical(qor::system::GetLibraryPath("qor_system")).parent_path());
}

TEST_F(PluginTest, LoadAllLoadsEachPathOnce)
{
    auto const path = AddPlugin("libonce.so");
    // LoadAll returns how many matching libraries are loaded. The second call finds the path
    // already registered and keeps the same handle instead of loading it again.
    EXPECT_EQ(LoadAll("once", Dirs()), 1);
    void* const handle = Manager::Instance().GetHandle("once");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(LoadAll("once", Dirs()), 1);
    EXPECT_EQ(Manager::Instance().GetHandle("once"), handle);
    EXPECT_NE(::dlsym(handle, "QorTestPluginAnswer"), nullptr);
}

TEST_F(PluginTest, ManagerLeavesUnloadableLibrariesOutOfTheCount)
{
    auto const good = AddPlugin("libgood.so");
    WriteFile("libjunk.so", "not an ELF file");
    auto const junk = boost::filesystem::canonical((Dir() / "libjunk.so").string());
    // A library that fails to load is skipped and never registered, so the count is 1 and its name
    // is unknown.
    EXPECT_EQ(Manager::Instance().LoadAll({junk, good}, boost::dll::load_mode::default_mode), 1);
    EXPECT_THROW(Manager::Instance().GetHandle("junk"), std::runtime_error);
}

TEST_F(PluginTest, GetHandleMatchesFileNamesExactly)
{
    AddPlugin("libalpha.so.1");
    AddPlugin("libalphabet.so");
    // Both files start with the prefix alpha, so both load and get separate handles.
    ASSERT_EQ(LoadAll("alpha", Dirs()), 2);
    void* const alpha = Manager::Instance().GetHandle("alpha");
    void* const alphabet = Manager::Instance().GetHandle("alphabet");
    EXPECT_NE(alpha, alphabet);
    EXPECT_EQ(Manager::Instance().GetHandle("libalpha.so.1"), alpha);
    EXPECT_EQ(Manager::Instance().GetHandle("libalphabet"), alphabet);
    // Lookup accepts the name without lib and extension, the name with lib, or the full file name.
    // Substrings, the empty name and a shortened extension are rejected.
    for (char const* name : {"lpha", "alph", "", "libalpha.so"}) {
        SCOPED_TRACE(name);
        try {
            Manager::Instance().GetHandle(name);
            ADD_FAILURE() << "no exception";
        } catch (std::runtime_error const& error) {
            EXPECT_EQ(error.what(), std::string("Failed to find library with name: ") + name);
        }
    }
}

TEST_F(PluginTest, PluginLoadsTheOneMatchingFile)
{
    AddPlugin("libsingle.so.1");
    Plugin const plugin("single", Dirs());
    EXPECT_TRUE(plugin);
    EXPECT_TRUE(plugin.HasSymbol("QorTestPluginAnswer"));
    EXPECT_FALSE(plugin.HasSymbol("NoSuchSymbol"));
}

TEST_F(PluginTest, PluginAnswersForItsOwnLibraryOnly)
{
    // Loaded first and earlier in path order, and its path contains "first"
    // too, but it lacks the symbol: answers from it would show.
    fs::create_directories(Dir() / "a");
    fs::copy_file(QOR_SYSTEM_TEST_OTHER_PLUGIN, Dir() / "a/libfirstaid.so");
    ASSERT_EQ(LoadAll("firstaid", Dirs("a")), 1);
    AddPlugin("b/libfirst.so");
    // A prefix match on first would also take in firstaid, so this shows the Plugin asks only the
    // library it loaded itself.
    Plugin const plugin("first", Dirs("b"));
    EXPECT_TRUE(plugin.HasSymbol("QorTestPluginAnswer"));
    EXPECT_FALSE(plugin.HasSymbol("QorTestPluginOther"));
}

TEST_F(PluginTest, PluginRefusesSeveralMatches)
{
    AddPlugin("libtwin.so.1");
    AddPlugin("libtwin.so.2");
    try {
        // Two versions of the same name count as two matches.
        Plugin("twin", Dirs());
        FAIL() << "no exception";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ(error.what(), "Pattern matched multiple plugins");
    }
}

TEST_F(PluginTest, PluginWithoutAnyMatchFails)
{
    try {
        Plugin("qor_no_such_plugin", Dirs());
        FAIL() << "no exception";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ(error.what(), "Failed to load plugin matching pattern: qor_no_such_plugin");
    }
}

TEST_F(PluginTest, PluginWhoseFileDoesNotLoadFails)
{
    WriteFile("libbroken.so", "not an ELF file");
    try {
        // A matching file that is not a loadable library gives a different message from having no
        // match at all.
        Plugin("broken", Dirs());
        FAIL() << "no exception";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ(error.what(), "Failed to load plugin");
    }
}

TEST_F(PluginTest, PluginFallsBackToTheSystemLibraryDirectory)
{
    fs::create_directory("empty");
    // The empty folder has no match, so the folder of the qor_system library is searched next.
    Plugin const plugin("qor_system_test_plugin", Dirs("empty"));
    EXPECT_TRUE(plugin.HasSymbol("QorTestPluginAnswer"));
}

TEST_F(PluginTest, PluginFallsBackToTheSystemLoader)
{
    fs::create_directory("empty");
    // A name found in neither folder goes to the system loader, which finds libm by this name.
    Plugin const plugin("libm.so.6", Dirs("empty"));
    EXPECT_TRUE(plugin.HasSymbol("cos"));
    EXPECT_FALSE(plugin.HasSymbol("QorTestPluginAnswer"));
}

TEST_F(PluginTest, PluginNamesMustNotLeaveThePluginDirectory)
{
    AddPlugin("outside/libescape.so");
    fs::create_directory("plugins");
    // Relative escapes with .., absolute paths and a bare .. are all rejected with
    // invalid_argument, and the loader applies the same rule.
    std::vector<std::string> const names{"../outside/libescape.so", (Dir() / "outside/libescape.so").string(),
                                         "sub/../../x", ".."};
    for (auto const& name : names) {
        SCOPED_TRACE(name);
        EXPECT_THROW(Plugin(name, Dirs("plugins")), std::invalid_argument);
    }
    EXPECT_THROW(SharedLibraryLoader("../outside/libescape.so", boost::dll::load_mode::default_mode),
                 std::invalid_argument);
}

TEST_F(PluginTest, EmptyPluginHasNoLibrary)
{
    // A default Plugin holds no library, so it converts to false and symbol lookup fails with an
    // empty name.
    Plugin const plugin;
    EXPECT_FALSE(plugin);
    try {
        plugin.HasSymbol("QorTestPluginAnswer");
        FAIL() << "no exception";
    } catch (std::runtime_error const& error) {
        EXPECT_STREQ(error.what(), "Failed to find library with name: ");
    }
}

TEST_F(PluginTest, LoaderLoadsByPathAndMoves)
{
    auto const path = AddPlugin("libdirect.so");
    SharedLibraryLoader loader(path.string(), boost::dll::load_mode::default_mode);
    EXPECT_EQ(loader.GetPath(), path.string());
    EXPECT_TRUE(loader.HasSymbol("QorTestPluginAnswer"));
    // GetHandle gives a handle that dlsym accepts; the test plugin's function returns 42.
    auto* answer = reinterpret_cast<int (*)()>(::dlsym(loader.GetHandle(), "QorTestPluginAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);

    SharedLibraryLoader moved(std::move(loader));
    EXPECT_TRUE(moved.HasSymbol("QorTestPluginAnswer"));
    // The moved-from loader holds no library and answers false instead of throwing.
    EXPECT_FALSE(loader.HasSymbol("QorTestPluginAnswer"));
    loader = std::move(moved);
    EXPECT_TRUE(loader.HasSymbol("QorTestPluginAnswer"));
}

TEST_F(PluginTest, LoaderReportsTheLoadersMessage)
{
    WriteFile("libbad.so", "junk");
    try {
        SharedLibraryLoader((Dir() / "libbad.so").string(), boost::dll::load_mode::default_mode);
        FAIL() << "no exception";
    } catch (std::runtime_error const& error) {
        EXPECT_NE(std::string(error.what()).find("libbad.so"), std::string::npos) << error.what();
    }
    // A bare name is looked for in the current directory only.
    EXPECT_THROW(SharedLibraryLoader("qor_no_such_plugin", boost::dll::load_mode::default_mode), std::runtime_error);
}

} // namespace
