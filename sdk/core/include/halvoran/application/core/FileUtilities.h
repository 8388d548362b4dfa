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

// The whole file. Throws std::runtime_error when it is missing or a directory,
// and when it cannot be opened or read ("Unable to read file at <p>: <reason>").
std::string ReadFileAsString(boost::filesystem::path const& p);

// Keeps the bytes of a settings file that could not be read before anything
// is written in its place: renames it beside itself to "<name>.unreadable",
// or "<name>.unreadable.<n>" (n from 2 to 100) when that name is taken.
// Returns the new path, or an empty one when the file is gone. Throws
// (boost::filesystem::filesystem_error, std::runtime_error when no name is
// free) with the file left where it was.
boost::filesystem::path SetAsideUnreadableFile(boost::filesystem::path const& file);

} // namespace Halvoran::Application::Core
