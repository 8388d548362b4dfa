/*
 * Finds plugin files in a set of directories and keeps one process-wide registry of loaded shared
 * libraries, keyed by path. ListPlugins returns canonical, sorted, deduplicated paths whose file
 * name starts with the plugin name, or "lib" plus it, and carries a shared-library extension.
 * Manager::LoadAll loads each path not yet registered and counts those loaded afterwards; Find
 * looks a loader up by exact path, and GetHandle looks one up by file name or stem.
 */
#include "qor/system/plugin/Manager.h"

#include "qor/system/Path.h"

#include <boost/filesystem/operations.hpp>

#include <map>
#include <set>
#include <stdexcept>

namespace qor::system::plugin {

namespace {

std::vector<boost::filesystem::path> const& DefaultDirectories()
{
    // Computed on first use as the directory holding the qor_system library; if that lookup
    // throws, the static stays unset and the next call tries again.
    static std::vector<boost::filesystem::path> const directories{GetLibraryPath("qor_system").parent_path()};
    return directories;
}

bool StartsWith(std::string const& text, std::string const& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsPluginFile(boost::filesystem::path const& file, std::string const& name)
{
    // A name without any dot is rejected here, before find('.') below could return npos.
    if (!boost::filesystem::is_regular_file(file) || file.extension().empty())
        return false;
    std::string const fileName = file.filename().string();
    // Everything from the first dot, so libfoo.so.1 gives ".so.1" and counts as a shared library.
    std::string const extensions = fileName.substr(fileName.find('.'));
    if (!StartsWith(extensions, ".so") && !StartsWith(extensions, ".dll") && !StartsWith(extensions, ".dylib"))
        return false;
    // A prefix test only: the name "foo" also accepts foobar.so.
    return StartsWith(fileName, name) || StartsWith(fileName, "lib" + name);
}

// The file name up to its first ".".
std::string Stem(std::string const& fileName)
{
    return fileName.substr(0, fileName.find('.'));
}

} // namespace

std::vector<boost::filesystem::path> ListPlugins(std::string const& name,
                                                 std::vector<boost::filesystem::path> const& dirs)
{
    std::set<boost::filesystem::path> found;
    // An empty list means the default directory; a directory that cannot be opened throws out of
    // ListPlugins from the directory_iterator constructor.
    for (auto const& directory : dirs.empty() ? DefaultDirectories() : dirs) {
        for (boost::filesystem::directory_iterator entry(directory), end; entry != end; ++entry) {
            try {
                // Canonical paths resolve links, so one file reached through two names is counted
                // once in the set.
                auto const file = boost::filesystem::canonical(entry->path());
                if (IsPluginFile(file, name))
                    found.insert(file);
            } catch (std::exception const&) {
                // A dangling link or a vanished entry is simply not a plugin.
            }
        }
    }
    // The set orders its paths, so the result comes back sorted.
    return {found.begin(), found.end()};
}

int LoadAll(std::string const& name, std::vector<boost::filesystem::path> const& dirs)
{
    return Manager::Instance().LoadAll(ListPlugins(name, dirs), boost::dll::load_mode::default_mode);
}

struct Manager::Impl {
    std::map<boost::filesystem::path, SharedLibraryLoader> loaded;
};

Manager& Manager::Instance()
{
    static Manager manager;
    return manager;
}

Manager::Manager() : impl_(std::make_unique<Impl>()) {}

Manager::~Manager() = default;

int Manager::LoadAll(std::vector<boost::filesystem::path> const& paths, boost::dll::load_mode::type mode)
{
    int count = 0;
    for (auto const& path : paths) {
        // A path loaded earlier is counted again without reloading, so the result is how many of
        // the given paths are loaded after the call.
        if (!impl_->loaded.contains(path)) {
            try {
                // A loader that throws while loading leaves nothing in the map.
                impl_->loaded.emplace(path, SharedLibraryLoader(path.string(), mode));
            } catch (std::exception const&) {
                // Not loadable: left out of the count.
                continue;
            }
        }
        ++count;
    }
    return count;
}

void*& Manager::GetHandle(std::string const& name)
{
    if (!name.empty()) {
        for (auto& [path, loader] : impl_->loaded) {
            std::string const fileName = path.filename().string();
            std::string const stem = Stem(fileName);
            // e.g. a loaded /p/libfoo.so.1 answers to "libfoo.so.1", "libfoo" and "foo"; the first
            // match in path order wins.
            if (fileName == name || stem == name || stem == "lib" + name)
                return loader.GetHandle();
        }
    }
    throw std::runtime_error("Failed to find library with name: " + name);
}

SharedLibraryLoader* Manager::Find(boost::filesystem::path const& path)
{
    auto const found = impl_->loaded.find(path);
    // The pointer stays valid while the entry remains, as std::map never moves its nodes.
    return found == impl_->loaded.end() ? nullptr : &found->second;
}

} // namespace qor::system::plugin
