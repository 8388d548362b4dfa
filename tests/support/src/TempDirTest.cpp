/*
 * Gives each test a fresh folder from mkdtemp as its working directory: SetUp creates it and moves
 * into it, TearDown moves back and deletes it, and the file helpers work on paths relative to it.
 */
#include "testing/TempDirTest.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace testing_support {

void TempDirTest::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "projtest-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::system_category(), "mkdtemp failed");
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
}

// Leaves the folder before deleting it; errors are swallowed so that teardown never throws.
void TempDirTest::TearDown()
{
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(dir_, ec);
}

void TempDirTest::WriteFile(std::filesystem::path const& path, std::string const& text)
{
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // The stream is checked after the write, so both a failed open and a failed write throw.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string TempDirTest::ReadFile(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace testing_support
