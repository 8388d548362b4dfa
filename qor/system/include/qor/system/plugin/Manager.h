// Plugin files found by name and the process-wide registry of loaded plugins.
//
// Libraries enter the registry on their first successful load and stay until
// the process ends; a path is never loaded twice. The registry has no lock:
// load plugins and look up handles from one thread (during start-up).
#pragma once

#include <qor/system/Export.h>
#include <qor/system/plugin/SharedLibraryLoader.h>

#include <boost/dll/shared_library_load_mode.hpp>
#include <boost/filesystem/path.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qor::system {
class Plugin;
}

namespace qor::system::plugin {

// Regular files (links resolved) in `dirs`, or in the directory of
// libqor_system when `dirs` is empty, whose file name begins with `name` or
// "lib" + `name` and whose text from the first "." begins with ".so", ".dll"
// or ".dylib". Each file once, as a canonical path, in path order. An
// unreadable directory fails the call; a bad entry is skipped.
QOR_SYSTEM_API std::vector<boost::filesystem::path> ListPlugins(std::string const& name,
                                                                std::vector<boost::filesystem::path> const& dirs);

// Loads every file ListPlugins finds; returns how many of them are loaded.
QOR_SYSTEM_API int LoadAll(std::string const& name, std::vector<boost::filesystem::path> const& dirs);

class QOR_SYSTEM_API Manager {
public:
    static Manager& Instance();

    Manager(Manager const&) = delete;
    Manager& operator=(Manager const&) = delete;

    // Loads each path not loaded yet; a library that fails to load is left
    // out. Returns how many of `paths` are loaded afterwards.
    int LoadAll(std::vector<boost::filesystem::path> const& paths, boost::dll::load_mode::type mode);

    // The handle of the first loaded library, in path order, whose file name
    // is `name`, or whose file name up to its first "." is `name` or "lib" +
    // `name`. std::runtime_error when there is none.
    void*& GetHandle(std::string const& name);

private:
    friend class qor::system::Plugin;

    Manager();
    ~Manager();

    // The loader stored under exactly `path`, or null.
    SharedLibraryLoader* Find(boost::filesystem::path const& path);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qor::system::plugin
