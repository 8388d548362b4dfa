// Loading libnvrlink creates the temporary directory in the working directory.
#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

namespace {

class LibraryLoad : public testing_support::TempDirTest {};

TEST_F(LibraryLoad, CreatesTempDirectory)
{
    ASSERT_FALSE(std::filesystem::exists("Temp"));
    void* const library = ::dlopen(NVRLINK_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    EXPECT_TRUE(std::filesystem::is_directory(Dir() / "Temp"));
    ::dlclose(library);
}

} // namespace
