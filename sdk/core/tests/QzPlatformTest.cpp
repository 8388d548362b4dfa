/*
 * Tests for QzPlatform, covering three things. Instance() returns one object across threads. Log()
 * and DefaultLog() throw a fixed std::runtime_error before Initialise. The Default*Path getters
 * return a relative "./" path and create the directory, or else report failure. The directory
 * tests mix plain relative paths with Dir() / path, so they expect the getters' relative paths to
 * land in the fixture's directory.
 */
#include "halvoran/application/core/QzPlatform.h"

#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <stdexcept>

namespace Halvoran::Application::Core {
namespace {

namespace fs = std::filesystem;

TEST(QzPlatform, InstanceIsOneObjectForEveryThread)
{
    auto* const here = &QzPlatform::Instance();
    // std::launch::async forces a new thread, so this compares the instance seen from another
    // thread, not from a deferred call on this one.
    auto there = std::async(std::launch::async, [] { return &QzPlatform::Instance(); });
    EXPECT_EQ(there.get(), here);
    EXPECT_EQ(&QzPlatform::Instance(), here);
}

TEST(QzPlatform, LogBeforeStartUpThrows)
{
    char const* const message =
        "Log is uninitialised. Please initialise with a call to QzPlatform::Instance().Initialise()";
    try {
        // Nothing has called Initialise, so Log() must throw; reaching FAIL means no exception
        // came.
        QzPlatform::Instance().Log();
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), message);
    }
    try {
        // The free DefaultLog() must fail the same way, with the very same message text.
        DefaultLog();
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

class QzPlatformDirectories : public testing_support::TempDirTest {};

TEST_F(QzPlatformDirectories, EachDefaultDirectoryIsCreated)
{
    struct Case {
        // A pointer to a static getter lets each case call its own Default*Path and compare the
        // result with its path.
        std::string (*get)();
        char const* path;
    } const cases[] = {
        {&QzPlatform::DefaultTempPath, "./Temp"},
        {&QzPlatform::DefaultDumpPath, "./Crash"},
        {&QzPlatform::DefaultLogPath, "./Logs"},
        {&QzPlatform::DefaultConfigPath, "./Config"},
        {&QzPlatform::DefaultSecurityPath, "./Config/Security"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        // The getter must both return the relative path and leave the directory existing
        // afterwards.
        EXPECT_EQ(c.get(), c.path);
        EXPECT_TRUE(fs::is_directory(Dir() / c.path));
    }
}

TEST_F(QzPlatformDirectories, RemovedDirectoryIsCreatedAgain)
{
    QzPlatform::DefaultSecurityPath();
    // This removes only the empty Security directory and keeps Config. The next call must create
    // it again, so the getter checks on every call rather than once.
    fs::remove("Config/Security");
    EXPECT_EQ(QzPlatform::DefaultSecurityPath(), "./Config/Security");
    EXPECT_TRUE(fs::is_directory("Config/Security"));
}

TEST_F(QzPlatformDirectories, FileInThePlaceOfTheDirectoryIsLeftAlone)
{
    // A regular file holds the name "Temp". The getter still returns "./Temp" but must neither
    // replace nor rewrite the file.
    WriteFile("Temp", "x");
    EXPECT_EQ(QzPlatform::DefaultTempPath(), "./Temp");
    EXPECT_TRUE(fs::is_regular_file("Temp"));
    EXPECT_EQ(ReadFile("Temp"), "x");
}

TEST_F(QzPlatformDirectories, FailureToCreateIsEmptyForTempAndThrownOtherwise)
{
    // A link to nowhere counts as absent, yet nothing can be created in its place.
    fs::create_symlink("nowhere", "Temp");
    fs::create_symlink("nowhere", "Logs");
    // The dangling links make creation fail. DefaultTempPath reports this with an empty string,
    // while DefaultLogPath throws filesystem_error.
    EXPECT_EQ(QzPlatform::DefaultTempPath(), "");
    EXPECT_THROW(QzPlatform::DefaultLogPath(), fs::filesystem_error);

    // A plain file where a parent should be.
    WriteFile("Config", "x");
    // A file named Config stops "Config/Security" from being made, and this getter throws rather
    // than returning empty.
    EXPECT_THROW(QzPlatform::DefaultSecurityPath(), fs::filesystem_error);
}

} // namespace
} // namespace Halvoran::Application::Core
