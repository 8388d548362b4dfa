// Where the program and its shared libraries live, which libraries are
// loaded, and home expansion. Safe from any thread; nothing keeps state.
#pragma once

#include <qor/system/Export.h>

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace qor::system {

// The running program's file (the target of <proc root>/self/exe).
// std::system_error when the link cannot be read; std::out_of_range when it
// is 2048 bytes or longer.
QOR_SYSTEM_API boost::filesystem::path GetPath();
QOR_SYSTEM_API boost::filesystem::path GetExecutablePath();
// GetPath(), or `fallback` when that fails.
QOR_SYSTEM_API boost::filesystem::path GetExecutablePath(boost::filesystem::path fallback) noexcept;
// Executables have no extension here: the empty text.
QOR_SYSTEM_API std::string const& GetExecutableExtension() noexcept;

// Full path of a shared library already loaded in the process, by the name it
// was loaded under. std::system_error (ENOENT) when it is not loaded.
QOR_SYSTEM_API boost::filesystem::path GetPath(std::string const& library);
// A name without "." becomes "lib" + name + ".so"; then GetPath(library),
// or, when that is not loaded, GetPath of a loaded versioned file of that
// name ("libfoo.so.1").
QOR_SYSTEM_API boost::filesystem::path GetLibraryPath(std::string const& name);
// GetLibraryPath(name), or `fallback` when that throws std::system_error.
QOR_SYSTEM_API boost::filesystem::path GetLibraryPath(std::string const& name,
                                                      boost::filesystem::path fallback) noexcept;

// File names of the loaded shared libraries ("lib….so…"), in load order.
QOR_SYSTEM_API std::vector<std::string> GetLoadedLibraries();

// A leading "~" becomes the value of HOME (kept when HOME is unset); nothing
// else changes and no user is looked up.
QOR_SYSTEM_API boost::filesystem::path ProcessPath(std::string path);

} // namespace qor::system
