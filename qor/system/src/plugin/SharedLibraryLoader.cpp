/*
 * Owns one loaded shared library opened through Boost.DLL, with the raw native handle and the path
 * it was opened from. The name is resolved first: a bare name becomes lib<name>.so, a name leaving
 * its directory is rejected, and a relative name is taken next to the qor_system library when a
 * file exists there. A default or moved-from loader has no Impl; GetHandle and GetPath need one,
 * and moves swap the Impl pointer.
 */
#include "qor/system/plugin/SharedLibraryLoader.h"

#include "qor/system/Path.h"

#include "plugin/PluginName.h"

#include <boost/dll/shared_library.hpp>
#include <boost/filesystem/operations.hpp>

#include <stdexcept>

#include <dlfcn.h>

namespace qor::system::plugin {

struct SharedLibraryLoader::Impl {
    std::string path;
    boost::dll::shared_library library;
    void* handle = nullptr;
};

namespace {

std::string ChoosePath(std::string const& given)
{
    std::string name = given;
    // A slash, backslash or dot marks a file name, so "foo" becomes "libfoo.so" while "foo.so" is
    // kept as it is.
    if (name.find_first_of("/\\.") == std::string::npos)
        name = "lib" + name + ".so";
    // Joining such a name to the plugin directory would leave it.
    if (detail::HasParentElement(name))
        throw std::invalid_argument("The library name must not leave its directory: " + given);
    if (detail::IsAbsolute(name))
        return name;
    boost::filesystem::path const preferred = GetLibraryPath("qor_system").parent_path() / name;
    boost::system::error_code error;
    // The error_code overload makes an unreadable location count as absent instead of throwing,
    // and the bare name is then left to the loader's own search.
    if (boost::filesystem::exists(preferred, error))
        return preferred.string();
    return name;
}

} // namespace

SharedLibraryLoader::SharedLibraryLoader() noexcept = default;

SharedLibraryLoader::SharedLibraryLoader(std::string const& name, boost::dll::load_mode::type mode)
    : impl_(std::make_unique<Impl>())
{
    impl_->path = ChoosePath(name);
    impl_->library.load(boost::dll::fs::path(impl_->path), mode);
    // The native handle is copied once after loading; it stays valid while library keeps the
    // object open.
    impl_->handle = impl_->library.native();
}

SharedLibraryLoader::SharedLibraryLoader(SharedLibraryLoader&& other) noexcept = default;

SharedLibraryLoader& SharedLibraryLoader::operator=(SharedLibraryLoader other) noexcept
{
    swap(*this, other);
    return *this;
}

SharedLibraryLoader::~SharedLibraryLoader() = default;

bool SharedLibraryLoader::HasSymbol(std::string const& symbol) const
{
    // False for a loader without Impl or handle, so dlsym is only called with a real handle.
    return impl_ && impl_->handle && ::dlsym(impl_->handle, symbol.c_str()) != nullptr;
}

void*& SharedLibraryLoader::GetHandle()
{
    return impl_->handle;
}

std::string const& SharedLibraryLoader::GetPath() const
{
    return impl_->path;
}

void swap(SharedLibraryLoader& a, SharedLibraryLoader& b) noexcept
{
    a.impl_.swap(b.impl_);
}

} // namespace qor::system::plugin
