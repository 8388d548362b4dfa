/*
 * Tests the PlatformConfiguration file helpers. FileRename moves a file onto a target name,
 * replacing what is there, and FileVerify compares a file's bytes with expected text. Every error
 * type they throw derives from both config_error and exception. The rename tests check that a
 * failure leaves both source and old target as they were, including a rename to another
 * filesystem. The verify tests cover equal, shorter, longer and differing content and a missing
 * file.
 */
#include <halvoran/platformconfiguration/FileReplace.h>

#include <halvoran/platformconfiguration/Exception.h>

#include "testing/TempDirTest.h"

#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

#include <cstring>
#include <fstream>

namespace {
namespace pc = Halvoran::PlatformConfiguration;
namespace fs = boost::filesystem;
using testing::HasSubstr;
using testing::StartsWith;

class FileReplaceTest : public testing_support::TempDirTest {};

TEST_F(FileReplaceTest, RenameReplacesExistingTarget)
{
    WriteFile("new", "fresh");
    WriteFile("target", "old");
    pc::Detail::FileRename("new", "target");
    EXPECT_EQ(ReadFile("target"), "fresh");
    EXPECT_FALSE(fs::exists("new"));
}

TEST_F(FileReplaceTest, RenameOntoMissingTarget)
{
    WriteFile("new", "fresh");
    pc::Detail::FileRename("new", "target");
    EXPECT_EQ(ReadFile("target"), "fresh");
}

TEST_F(FileReplaceTest, RenameOfMissingSourceIsNotFound)
{
    try {
        pc::Detail::FileRename("absent", "target");
        FAIL() << "no exception";
    } catch (pc::file_notfound_error const& e) {
        // The message has no space after the colon; the tests compare the exact text.
        EXPECT_STREQ(e.what(), "Source file does not exist:absent");
    }
}

// A refused rename must leave the old target in place: no moment exists in
// which a reader could find it missing.
TEST_F(FileReplaceTest, RefusedRenameKeepsTargetAndSource)
{
    WriteFile("new", "fresh");
    WriteFile("dir/inner", "x");
    try {
        // Renaming a file onto a non-empty directory is refused with file_filesystem_error, and
        // the directory and its contents survive.
        pc::Detail::FileRename("new", "dir");
        FAIL() << "no exception";
    } catch (pc::file_filesystem_error const& e) {
        EXPECT_THAT(e.what(), StartsWith("filesystem error: "));
    }
    EXPECT_EQ(ReadFile("new"), "fresh");
    EXPECT_EQ(ReadFile("dir/inner"), "x");
}

TEST_F(FileReplaceTest, RenameAcrossFilesystemsKeepsTarget)
{
    // /dev/shm is normally a separate tmpfs, and rename cannot move a file across filesystems. The
    // call must therefore throw while the target keeps its old content.
    if (!fs::is_directory("/dev/shm"))
        GTEST_SKIP() << "no second filesystem";
    fs::path const source = fs::path("/dev/shm") / fs::unique_path("store-test-%%%%-%%%%");
    {
        std::ofstream(source.string()) << "fresh";
    }
    WriteFile("target", "old");
    // If the file could not be made there, the test is skipped instead of failing.
    if (fs::status(source).type() != fs::regular_file)
        GTEST_SKIP();
    EXPECT_THROW(pc::Detail::FileRename(source, "target"), pc::file_filesystem_error);
    EXPECT_EQ(ReadFile("target"), "old");
    fs::remove(source);
}

TEST_F(FileReplaceTest, VerifyCases)
{
    struct Case {
        char const* name;
        char const* content;
        char const* expected;
        bool ok;
    };
    Case const cases[] = {
        {"equal", "abc", "abc", true},
        {"both empty", "", "", true},
        {"one byte longer", "abcd", "abc", false},
        {"one byte differs", "abd", "abc", false},
        {"shorter", "ab", "abc", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("file", c.content);
        if (c.ok) {
            // Only equal content passes. Every mismatch throws file_verify_error with the same
            // message naming the path, so length and byte differences are not told apart.
            EXPECT_NO_THROW(pc::Detail::FileVerify("file", c.expected));
            continue;
        }
        try {
            pc::Detail::FileVerify("file", c.expected);
            ADD_FAILURE() << "no exception";
        } catch (pc::file_verify_error const& e) {
            EXPECT_STREQ(e.what(), "Could not verify file contents: file");
        }
    }
}

TEST_F(FileReplaceTest, VerifyOfMissingFileCannotOpen)
{
    try {
        pc::Detail::FileVerify("absent", "");
        FAIL() << "no exception";
    } catch (pc::file_open_error const& e) {
        // The open error appends the system text for errno, here ENOENT for a missing file.
        EXPECT_EQ(std::string(e.what()), std::string("Could not open file: absent - ") + std::strerror(ENOENT));
    }
}

// Throws the type twice and catches it through each base in turn, checking that what() keeps the
// message. A type not derived from a base would escape its catch and fail the test.
template <typename Kind>
void ExpectFamily(char const* message)
{
    try {
        throw Kind(message);
    } catch (pc::config_error const& e) {
        EXPECT_STREQ(e.what(), message);
    }
    try {
        throw Kind(message);
    } catch (pc::exception const& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

TEST(ConfigurationExceptionTest, FileKindsBelongToFamily)
{
    ExpectFamily<pc::file_create_error>("create");
    ExpectFamily<pc::file_open_error>("open");
    ExpectFamily<pc::file_verify_error>("verify");
    ExpectFamily<pc::file_remove_error>("remove");
    ExpectFamily<pc::file_rename_error>("rename");
    ExpectFamily<pc::file_notfound_error>("notfound");
    ExpectFamily<pc::file_filesystem_error>("filesystem");
    pc::exception const base("plain");
    EXPECT_STREQ(base.what(), "plain");
}

} // namespace
