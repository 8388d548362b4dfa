// A fixture that runs each test in a fresh temporary working directory.
//
// Libraries of the project create relative folders ("./Temp", "./Config",
// "./Logs") in the working directory; running inside a private folder keeps
// tests apart and leaves nothing behind. Not thread-safe: the working
// directory is process-wide.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace testing_support {

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The temporary folder, which is also the working directory during the test.
    std::filesystem::path const& Dir() const { return dir_; }

    // Writes `text` to `path` (relative to the working directory), creating parents.
    static void WriteFile(std::filesystem::path const& path, std::string const& text);
    static std::string ReadFile(std::filesystem::path const& path);

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

} // namespace testing_support
