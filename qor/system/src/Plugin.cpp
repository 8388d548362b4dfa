/*
 * Loads one plugin by name through the shared plugin manager and remembers the path it was
 * registered under, so that later symbol queries find the same loader. A name that is absolute or
 * holds a ".." element is rejected first. The plugin directories are then searched; a name
 * matching no file there is handed to the loader to resolve through the system search folders, and
 * more than one match is an error.
 */
#include "qor/system/Plugin.h"

#include "qor/system/plugin/Manager.h"

#include "plugin/PluginName.h"

#include <stdexcept>

namespace qor::system {

Plugin::Plugin(std::string const& name, std::vector<boost::filesystem::path> const& dirs)
{
    // A plugin name picks a file inside the plugin directories; it never names a path elsewhere.
    if (plugin::detail::IsAbsolute(name) || plugin::detail::HasParentElement(name))
        throw std::invalid_argument("The plugin name must not leave the plugin directory: " + name);

    auto const files = plugin::ListPlugins(name, dirs);
    auto& manager = plugin::Manager::Instance();
    if (files.empty()) {
        int loaded = 0;
        try {
            loaded = manager.LoadAll({boost::filesystem::path(name)}, boost::dll::load_mode::search_system_folders);
        } catch (std::exception const& error) {
            throw std::runtime_error("Failed to load plugin matching pattern: " + name + ": " + error.what());
        }
        if (loaded == 0)
            throw std::runtime_error("Failed to load plugin matching pattern: " + name);
        // The bare name is the key the manager stored this loader under, which HasSymbol later
        // passes to Find.
        path_ = name;
    } else if (files.size() > 1) {
        throw std::runtime_error("Pattern matched multiple plugins");
    } else {
        if (manager.LoadAll(files, boost::dll::load_mode::default_mode) == 0)
            throw std::runtime_error("Failed to load plugin");
        path_ = files.front();
    }
    name_ = name;
}

bool Plugin::HasSymbol(std::string const& symbol) const
{
    // An empty name means no load completed here, so there is no loader to look up.
    auto* loader = name_.empty() ? nullptr : plugin::Manager::Instance().Find(path_);
    if (!loader)
        throw std::runtime_error("Failed to find library with name: " + name_);
    return loader->HasSymbol(symbol);
}

} // namespace qor::system
