/*
 * Tests the Filesystem implementation of IFilesystem and the free functions beside it. These cover
 * listing files by extension newest first, reading whole files within size and type limits, and
 * replacing a settings file while keeping its old bytes under a free name. They also cover
 * removing stale temporary saves, recursive copies, and verified writes through a temporary file
 * and a rename. Several tests run the call in a child process, either under a time bound or traced
 * so that chosen file system calls fail or kill the child. They then check what each name holds
 * afterwards. Paths are relative to the TempDirTest fixture.
 */
#include <halvoran/application/core/Filesystem.h>

#include <halvoran/application/core/FileUtilities.h>
#include <halvoran/platformconfiguration/Exception.h>

#include "testing/Subprocess.h"
#include "testing/TempDirTest.h"
#include "testing/TracedChild.h"
#include "testing/Unreadable.h"

#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace core = Halvoran::Application::Core;
namespace pc = Halvoran::PlatformConfiguration;
namespace fs = boost::filesystem;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

class FilesystemTest : public testing_support::TempDirTest {
protected:
    // Backdates the modification time by whole seconds, which gives the listing a known order.
    static void Age(fs::path const& p, std::time_t secondsAgo)
    {
        fs::last_write_time(p, std::time(nullptr) - secondsAgo);
    }

    // Names come in the order the directory yields them; callers sort the list or expect at most
    // one name.
    static std::vector<std::string> DirectoryNames(fs::path const& d)
    {
        std::vector<std::string> names;
        for (auto const& e : fs::directory_iterator(d))
            names.push_back(e.path().filename().string());
        return names;
    }

    // Held through the interface so the virtual members are exercised; some tests call the free
    // functions of the same names directly.
    std::shared_ptr<core::IFilesystem> fs_ = std::make_shared<core::Filesystem>();
};

TEST_F(FilesystemTest, FileListNewestFirstOnlyMatchingRegularFiles)
{
    WriteFile("logs/a.log", "");
    WriteFile("logs/b.log", "");
    WriteFile("logs/c.txt", "");
    fs::create_directories("logs/d.log");
    Age("logs/a.log", 100);
    Age("logs/b.log", 50);
    // Only regular files ending in ".log" count, returned as stems without the extension, newest
    // first. b, aged 50 s, comes before a, aged 100 s, and c.txt and the directory d.log are left
    // out.
    EXPECT_THAT(fs_->GetFileList("logs", ".log"), ElementsAre("b", "a"));
}

TEST_F(FilesystemTest, FileListExtensionCases)
{
    WriteFile("d/a.log", "");
    WriteFile("d/plain", "");
    struct Case {
        char const* name;
        fs::path directory;
        std::string extension;
        std::vector<std::string> expected;
    };
    // A missing directory, or a regular file in its place, gives an empty list rather than an
    // error. The extension must include the dot, and an empty extension matches only files that
    // have none.
    Case const cases[] = {
        {"missing directory", "absent", ".log", {}},
        {"regular file as directory", "d/a.log", ".log", {}},
        {"extension without dot", "d", "log", {}},
        {"empty extension", "d", "", {"plain"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::GetFileList(c.directory, c.extension), c.expected);
    }
}

TEST_F(FilesystemTest, FileListSameSecondReversesEnumeration)
{
    WriteFile("d/x.log", "");
    WriteFile("d/y.log", "");
    Age("d/x.log", 10);
    Age("d/y.log", 10);
    std::vector<std::string> enumerated;
    for (auto const& e : fs::directory_iterator("d"))
        enumerated.push_back(e.path().stem().string());
    std::vector<std::string> const reversed(enumerated.rbegin(), enumerated.rend());
    // Equal times come out in the reverse of directory enumeration, so ties have a fixed but
    // filesystem-dependent order.
    EXPECT_EQ(fs_->GetFileList("d", ".log"), reversed);
}

TEST_F(FilesystemTest, FileListFollowsLinksAndSkipsDangling)
{
    WriteFile("target.data", "");
    fs::create_directories("d");
    fs::create_symlink(Dir().string() + "/target.data", "d/link.log");
    fs::create_symlink(Dir().string() + "/nothing", "d/dangling.log");
    // A link counts by what it points at and is listed under its own stem; a dangling link is
    // skipped.
    EXPECT_THAT(fs_->GetFileList("d", ".log"), ElementsAre("link"));
}

TEST_F(FilesystemTest, ReadFileAsStringCases)
{
    WriteFile("empty", "");
    WriteFile("bytes", std::string("a\0\r\nb", 5));
    EXPECT_EQ(fs_->ReadFileAsString("empty"), "");
    // Bytes come back raw, with the embedded NUL and the CR LF unchanged.
    EXPECT_EQ(fs_->ReadFileAsString("bytes"), std::string("a\0\r\nb", 5));
    fs::create_directories("dir");
    for (char const* p : {"dir", "absent"}) {
        SCOPED_TRACE(p);
        try {
            fs_->ReadFileAsString(p);
            ADD_FAILURE() << "no exception";
        } catch (std::runtime_error const& e) {
            // A directory is reported with the same "does not exist" message as a missing path.
            EXPECT_EQ(std::string(e.what()), std::string("Unable to read file at ") + p + " as it does not exist");
        }
    }
}

// A file that is there but cannot be read is no empty file: its readers
// would take it for one without settings and write over it.
TEST_F(FilesystemTest, ReadOfUnreadableFileThrows)
{
    WriteFile("secret", "text");
    testing_support::MakeUnreadable("secret");
    struct Case {
        char const* path;
        char const* reason;
    } const cases[] = {
        {"secret", "Permission denied"},
        // Opens, but every read fails, as on a failing disk.
        {"/proc/self/mem", "Input/output error"},
    };
    testing_support::WithoutFileOverride const asUser;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            fs_->ReadFileAsString(c.path);
            ADD_FAILURE() << "no exception";
        } catch (std::runtime_error const& e) {
            // The message appends the system error text of the failed open or read, which keeps
            // these apart from the "does not exist" case.
            EXPECT_EQ(std::string(e.what()), std::string("Unable to read file at ") + c.path + ": " + c.reason);
        }
    }
}

// What is no regular file (a FIFO would wait for a writer, a device may
// never end) and a file larger than the limit are refused without waiting
// and without reading. Each read runs in a child with a time bound.
TEST_F(FilesystemTest, WhatIsNoRegularFileOrTooLargeIsRefusedWithoutWaiting)
{
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    fs::create_symlink("/dev/zero", "zero");
    fs::create_symlink("/dev/null", "null");
    // Sparse: no block is written.
    WriteFile("large", "");
    // One byte past MaxReadFileSize, which the expected message below gives as 67108864 bytes.
    fs::resize_file("large", core::MaxReadFileSize + 1);
    struct Case {
        char const* path;
        std::string outcome;
    } const cases[] = {
        {"fifo", "exception: Unable to read file at fifo: not a regular file"},
        {"zero", "exception: Unable to read file at zero: not a regular file"},
        {"null", "exception: Unable to read file at null: not a regular file"},
        {"large", "exception: Unable to read file at large: larger than 67108864 bytes"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        // The lambda runs in a child process. An exception comes back as "exception: " plus its
        // message, and a child still running after 10 s yields no value.
        auto const outcome = testing_support::RunInChild(
            [&] {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
                // A read that never ends stops at this, not at the machine's memory.
                rlimit const memory{std::uint64_t{1} << 30, std::uint64_t{1} << 30};
                ::setrlimit(RLIMIT_AS, &memory);
#endif
                // A read that completes reports its byte count, so it shows up as a mismatch
                // against the expected refusal.
                return "read " + std::to_string(fs_->ReadFileAsString(c.path).size()) + " bytes";
            },
            std::chrono::seconds(10));
        EXPECT_EQ(outcome.value_or("still reading after 10 s"), c.outcome);
    }
}

TEST_F(FilesystemTest, WriteOverKeepsTheOldBytesUnderAFreeName)
{
    // Makes a callback that fills whatever fresh path WriteOverUnreadableFile hands it; where that
    // path lies is up to the function.
    auto const writer = [](std::string const& text) {
        return [text](fs::path const& fresh) { WriteFile(fresh.string(), text); };
    };
    WriteFile("d/settings.json", "first");
    // The old file moves to ".unreadable", or to ".unreadable.2" when that name is taken. The call
    // returns the name it used, and the new content ends up at the original name.
    EXPECT_EQ(core::WriteOverUnreadableFile("d/settings.json", writer("second")),
              fs::path("d/settings.json.unreadable"));
    EXPECT_EQ(core::WriteOverUnreadableFile("d/settings.json", writer("third")),
              fs::path("d/settings.json.unreadable.2"));
    EXPECT_EQ(ReadFile("d/settings.json"), "third");
    EXPECT_EQ(ReadFile("d/settings.json.unreadable"), "first");
    EXPECT_EQ(ReadFile("d/settings.json.unreadable.2"), "second");
    // Gone in the meantime: nothing to keep.
    fs::remove("d/settings.json");
    // With no file to keep, the writer still runs and the return is an empty path.
    EXPECT_EQ(core::WriteOverUnreadableFile("d/settings.json", writer("fourth")), fs::path());
    EXPECT_EQ(ReadFile("d/settings.json"), "fourth");

    // Every name taken: the file stays where it is, and nothing else.
    for (int n = 3; n <= 100; ++n)
        WriteFile("d/settings.json.unreadable." + std::to_string(n), "");
    // With ".unreadable" and ".2" through ".100" all taken, the call throws. The directory still
    // holds those 100 names plus the file, 101 in all, so no temporary is left.
    EXPECT_THROW(core::WriteOverUnreadableFile("d/settings.json", writer("fifth")), std::runtime_error);
    EXPECT_EQ(ReadFile("d/settings.json"), "fourth");
    EXPECT_EQ(DirectoryNames("d").size(), 101u);
}

// Wherever a save over a file dies or fails (a kill or a power cut, a disk
// that fails every rename), the name holds a whole file, the old one or the
// new one; a failed save leaves nothing beside it. The child runs traced.
TEST_F(FilesystemTest, WriteOverNeverLeavesTheNameEmpty)
{
    if (!testing_support::kTracedChild)
        GTEST_SKIP() << "needs x86-64 Linux";
    using Call = testing_support::PathCall;
    using testing_support::FailAt;
    using testing_support::Fault;
    using testing_support::KillAt;
    std::string const file = "d/settings.json";
    // Each predicate picks out one kind of call made by the traced child: moving the file away
    // from its name, renaming something onto the name, linking from it, or an exchange rename.
    auto const settingAside = [&](Call const& c) { return c.from == file; };
    auto const takingTheName = [&](Call const& c) { return c.kind == Call::Kind::Rename && c.to == file; };
    auto const linking = [&](Call const& c) { return c.kind == Call::Kind::Link && c.from == file; };
    auto const trading = [&](Call const& c) { return c.kind == Call::Kind::Rename && (c.flags & RENAME_EXCHANGE); };
    // With links allowed, a failed save leaves only the old file. With links refused, old and new
    // trade places through an exchange rename, after which the old bytes sit at
    // settings.json.unreadable.
    struct Case {
        char const* name;
        std::vector<Fault> faults;
        char const* result; // what the save gave; empty when it was killed
        char const* holds;  // what the name holds then
        std::vector<std::string> names;
    } const cases[] = {
        {"killed as the file gets its kept name", {KillAt(settingAside)}, "", "old", {}},
        {"killed as the new file takes the name", {KillAt(takingTheName)}, "", "old", {}},
        {"setting aside fails", {FailAt(settingAside, EIO)}, "failed", "old", {"settings.json"}},
        {"every rename to the name fails",
         {FailAt(takingTheName, EIO, 10)},
         "failed",
         "old",
         {"settings.json"}},
        {"links refused: the files trade places",
         {FailAt(linking, EPERM, 100)},
         "kept as d/settings.json.unreadable",
         "new",
         {"settings.json", "settings.json.unreadable"}},
        {"links refused, and the trade fails",
         {FailAt(linking, EPERM, 100), FailAt(trading, EIO)},
         "failed",
         "old",
         {"settings.json"}},
        {"links refused, killed at the trade", {FailAt(linking, EPERM, 100), KillAt(trading)}, "", "old", {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a directory holding only the old file.
        fs::remove_all("d");
        WriteFile(file, "old");
        auto const run = testing_support::RunTraced(
            [&] {
                auto const write = [](fs::path const& fresh) { WriteFile(fresh.string(), "new"); };
                try {
                    // A completed save returns "kept as" plus the kept path and any exception
                    // becomes "failed"; a killed child leaves no result, which the table writes as
                    // "".
                    return "kept as " + core::WriteOverUnreadableFile(file, write).string();
                } catch (std::exception const&) {
                    return std::string("failed");
                }
            },
            c.faults, std::chrono::seconds(20));
        EXPECT_FALSE(run.timedOut);
        // Requires the faults to have been met, so a case cannot pass merely because its call
        // never happened.
        EXPECT_GE(run.met, static_cast<int>(c.faults.size()));
        EXPECT_EQ(run.result.value_or(""), c.result);
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(ReadFile(file), c.holds);
        // Directory names are compared only when the save returned; after a kill, only the content
        // at the name is checked.
        if (run.result) {
            auto names = DirectoryNames("d");
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, c.names);
        }
    }
}

TEST_F(FilesystemTest, StaleNewFilesOfASettingsFileAreRemoved)
{
    // Older than StaleNewFileAge by a minute, in whole seconds.
    auto const old = std::chrono::duration_cast<std::chrono::seconds>(core::StaleNewFileAge).count() + 60;
    // Only the same settings file's name, followed by ".new-" and exactly eight hex digits, is
    // removed once old. Seven or nine digits, a non-hex 'G', another file's name, the kept
    // .unreadable copy and the same name outside d all stay.
    std::vector<std::string> const removed = {"d/s.json.new-0123abcd", "d/s.json.new-99999999"};
    std::vector<std::string> const kept = {"d/s.json.new-0123abc", "d/s.json.new-0123abcG", "d/s.json.new-0123abcde",
                                           "d/other.json.new-0123abcd", "d/s.json.unreadable", "d/s.json",
                                           "s.json.new-0123abcd"};
    for (auto const& name : removed) {
        WriteFile(name, "x");
        Age(name, old);
    }
    for (auto const& name : kept) {
        WriteFile(name, "x");
        Age(name, old);
    }
    // Young: a save in another process may be writing it.
    WriteFile("d/s.json.new-fedcba98", "x");
    core::RemoveStaleNewFiles("d/s.json");
    for (auto const& name : removed)
        EXPECT_FALSE(fs::exists(name)) << name;
    for (auto const& name : kept)
        EXPECT_TRUE(fs::exists(name)) << name;
    EXPECT_TRUE(fs::exists("d/s.json.new-fedcba98"));
}

TEST_F(FilesystemTest, RecursiveCopyOverwritesAndKeepsOthers)
{
    WriteFile("from/a", "new a");
    WriteFile("from/sub/b", "new b");
    WriteFile("to/a", "old a");
    WriteFile("to/only", "kept");
    fs_->RecursiveDirectoryCopy("from", "to");
    // Destination files are overwritten, subdirectories are created, and files that exist only in
    // the destination are left alone.
    EXPECT_EQ(ReadFile("to/a"), "new a");
    EXPECT_EQ(ReadFile("to/sub/b"), "new b");
    EXPECT_EQ(ReadFile("to/only"), "kept");
}

TEST_F(FilesystemTest, SingleFileCopyOverwritesButCopyFileRefuses)
{
    WriteFile("a", "new");
    WriteFile("b", "old");
    // copy_file refuses to overwrite an existing target and leaves it intact, while the free
    // RecursiveDirectoryCopy given a file copies it over the target.
    EXPECT_THROW(fs_->copy_file("a", "b"), fs::filesystem_error);
    EXPECT_EQ(ReadFile("b"), "old");
    core::RecursiveDirectoryCopy("a", "b");
    EXPECT_EQ(ReadFile("b"), "new");
}

TEST_F(FilesystemTest, RecursiveCopyOfMissingSource)
{
    try {
        fs_->RecursiveDirectoryCopy("absent", "to");
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Unable to copy from target path 'absent' as it does not exist");
    }
}

// The operation recurses through the object, so an override sees every level.
TEST_F(FilesystemTest, RecursiveCopyRecursesThroughOverride)
{
    struct Counting : core::Filesystem {
        std::vector<std::string> seen;
        void RecursiveDirectoryCopy(path const& from, path const& to) override
        {
            // generic_string uses forward slashes, so the expected list does not depend on the
            // platform separator.
            seen.push_back(from.generic_string());
            Filesystem::RecursiveDirectoryCopy(from, to);
        }
    };
    WriteFile("from/sub/b", "b");
    Counting counting;
    counting.RecursiveDirectoryCopy("from", "to");
    // Called once per level, the root, then the subdirectory, then the file itself, each time
    // through the override.
    EXPECT_THAT(counting.seen, ElementsAre("from", "from/sub", "from/sub/b"));
}

TEST_F(FilesystemTest, CreateParentDirectories)
{
    // A bare name has no parent, so nothing is created.
    fs_->CreateParentDirectories("name.json");
    EXPECT_THAT(DirectoryNames("."), IsEmpty());
    fs_->CreateParentDirectories("a/b/c.json");
    EXPECT_TRUE(fs::is_directory("a/b"));
    EXPECT_FALSE(fs::exists("a/b/c.json"));
    WriteFile("file", "");
    // A regular file in the parent path makes creation throw filesystem_error.
    EXPECT_THROW(fs_->CreateParentDirectories("file/x"), fs::filesystem_error);
}

TEST_F(FilesystemTest, VerifiedWriteReplacesAndLeavesNoTemporary)
{
    WriteFile("d/settings.json", "old");
    fs_->VerifiedFileWrite("d/settings.json", "new content");
    EXPECT_EQ(ReadFile("d/settings.json"), "new content");
    // The temporary used for the write is gone afterwards; only the target remains.
    EXPECT_THAT(DirectoryNames("d"), ElementsAre("settings.json"));
}

TEST_F(FilesystemTest, VerifiedWriteOfEmptyAndBareName)
{
    fs_->VerifiedFileWrite("bare", "");
    EXPECT_TRUE(fs::is_regular_file("bare"));
    EXPECT_EQ(fs::file_size("bare"), 0u);
    // Empty content still yields a zero-byte regular file, and a name with no directory part is
    // written in the current directory.
    EXPECT_THAT(DirectoryNames("."), ElementsAre("bare"));
}

TEST_F(FilesystemTest, VerifiedWriteIntoMissingDirectory)
{
    try {
        fs_->VerifiedFileWrite("absent/file", "x");
        FAIL() << "no exception";
    } catch (pc::file_create_error const& e) {
        // The temporary is created beside the target, so a missing directory fails at creation,
        // and the message shows that directory. The directory itself is not made.
        EXPECT_THAT(e.what(), StartsWith("Could not create file: absent/"));
    }
    EXPECT_FALSE(fs::exists("absent"));
}

TEST_F(FilesystemTest, VerifiedWriteModes)
{
    ::umask(022);
    fs_->VerifiedFileWrite("new", "x");
    EXPECT_EQ(fs::status("new").permissions(), fs::owner_read | fs::owner_write);
    WriteFile("shared", "old");
    fs::permissions("shared", fs::owner_read | fs::owner_write | fs::group_read | fs::others_read);
    fs_->VerifiedFileWrite("shared", "new");
    EXPECT_EQ(fs::status("shared").permissions(), fs::owner_read | fs::owner_write | fs::group_read | fs::others_read);
}

// A failed write keeps the target whole: the failure happens before the rename.
TEST_F(FilesystemTest, FailedRenameKeepsTarget)
{
    fs::create_directories("target/inner");
    WriteFile("target/inner/x", "x");
    // The target is a non-empty directory, so the final rename throws. The directory and its
    // contents survive, and no temporary is left in the current directory.
    EXPECT_THROW(fs_->VerifiedFileWrite("target", "new"), pc::file_filesystem_error);
    EXPECT_EQ(ReadFile("target/inner/x"), "x");
    EXPECT_THAT(DirectoryNames("."), ElementsAre("target"));
}

TEST_F(FilesystemTest, PrimitiveOperations)
{
    WriteFile("d/a", "12345");
    fs::create_directories("d/sub");
    // listFiles returns the directory joined with each name, files and subdirectories alike, in no
    // set order, hence the sort.
    auto entries = fs_->listFiles("d");
    std::sort(entries.begin(), entries.end());
    EXPECT_THAT(entries, ElementsAre(fs::path("d") / "a", fs::path("d") / "sub"));
    EXPECT_TRUE(fs_->exists("d/a"));
    // A path under a missing directory gives false rather than an error.
    EXPECT_FALSE(fs_->exists("d/none/deeper"));
    EXPECT_TRUE(fs_->isRegularFile("d/a"));
    EXPECT_FALSE(fs_->isRegularFile("d/sub"));
    EXPECT_EQ(fs_->file_size("d/a"), 5u);
    // Gives the first path as seen from the second.
    EXPECT_EQ(fs_->relative(Dir() .string() + "/d/a", Dir().string()), fs::path("d/a"));
    fs_->rename("d/a", "d/b");
    EXPECT_FALSE(fs_->exists("d/a"));
    fs_->remove("d/b");
    // Removing a path that is already gone does not throw.
    fs_->remove("d/b");
    fs_->remove_all("d");
    EXPECT_FALSE(fs_->exists("d"));
}

} // namespace
