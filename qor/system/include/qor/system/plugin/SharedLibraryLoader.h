// SharedLibraryLoader: one loaded shared library, unloaded (dlclose) when the
// loader is destroyed. Move-only; a default-made or moved-from loader holds
// nothing and supports only destruction, assignment and swap.
#pragma once

#include <qor/system/Export.h>

#include <boost/dll/shared_library_load_mode.hpp>

#include <memory>
#include <string>

namespace qor::system::plugin {

class QOR_SYSTEM_API SharedLibraryLoader {
public:
    SharedLibraryLoader() noexcept;
    // Loads `name`. A name without "/", "\" and "." becomes "lib" + name +
    // ".so". A relative name is taken from the directory of libqor_system
    // when it exists there, otherwise it is handed to the loader as it is; an
    // absolute name is loaded as it is. A relative name with a ".." element
    // is refused (std::invalid_argument); a failed load throws
    // std::system_error with the loader's message.
    SharedLibraryLoader(std::string const& name, boost::dll::load_mode::type mode);
    SharedLibraryLoader(SharedLibraryLoader&& other) noexcept;
    SharedLibraryLoader& operator=(SharedLibraryLoader other) noexcept;
    ~SharedLibraryLoader();

    // The library is loaded and exports `symbol`.
    bool HasSymbol(std::string const& symbol) const;
    // The loader's native handle (dlopen's result).
    void*& GetHandle();
    // The path text the library was loaded by.
    std::string const& GetPath() const;

    QOR_SYSTEM_API friend void swap(SharedLibraryLoader& a, SharedLibraryLoader& b) noexcept;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qor::system::plugin
