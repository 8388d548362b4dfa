// File helpers for code that holds no IFilesystem. Each behaves as the
// Filesystem operation of the same name.
#pragma once

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace Halvoran::Application::Core {

// Creates the directory that will hold `p` with every missing parent; a bare
// file name needs nothing.
void CreateParentDirectories(boost::filesystem::path const& p);

// Copies a file (overwriting the target) or a directory tree (creating
// directories, overwriting same-named files, keeping others). Throws
// std::runtime_error when `from` does not exist.
void RecursiveDirectoryCopy(boost::filesystem::path const& from, boost::filesystem::path const& to);

// Stems of the regular files (links followed) of `directory` whose extension
// equals `extension`, newest modification second first; among equal seconds
// the later-enumerated file comes first. Empty when `directory` is missing or
// is no directory.
std::vector<std::string> GetFileList(boost::filesystem::path const& directory, std::string const& extension);

// The whole file. Throws std::runtime_error when it is missing or a directory;
// a file that cannot be opened reads as empty.
std::string ReadFileAsString(boost::filesystem::path const& p);

} // namespace Halvoran::Application::Core
