// Plugin: finds and loads exactly one plugin library by name and answers
// whether it exports a symbol. The library belongs to the process-wide
// plugin::Manager: destroying a Plugin unloads nothing.
#pragma once

#include <qor/system/Export.h>

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace qor::system {

class QOR_SYSTEM_API Plugin {
public:
    // An empty plugin.
    Plugin() = default;
    // Loads the one file plugin::ListPlugins(name, dirs) finds; with none,
    // loads `name` itself by the loader's rules ("foo" is libfoo.so, from the
    // directory of libqor_system or the system's search path).
    // std::invalid_argument for a name that is absolute or holds a ".."
    // element; std::runtime_error when several files match or nothing loads.
    Plugin(std::string const& name, std::vector<boost::filesystem::path> const& dirs);

    explicit operator bool() const noexcept { return !name_.empty(); }

    // Whether this plugin's library exports `symbol`. std::runtime_error
    // "Failed to find library with name: …" for an empty plugin.
    bool HasSymbol(std::string const& symbol) const;

private:
    std::string name_;
    // The registry key of the library this plugin loaded.
    boost::filesystem::path path_;
};

} // namespace qor::system
