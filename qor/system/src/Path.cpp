/*
 * Finds where the running executable and the loaded shared libraries live on disk. The executable
 * comes from the proc self/exe link, and a library from the dynamic loader's origin directory for
 * an object that is already loaded, so nothing new is ever loaded. GetLibraryPath falls back to
 * the process link map for versioned names, and the overloads that take a fallback turn failures
 * into that value.
 */
#include "qor/system/Path.h"

#include "qor/system/Environment.h"

#include "HostFiles.h"

#include <cerrno>
#include <limits.h>
#include <regex>
#include <stdexcept>
#include <system_error>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace qor::system {

namespace {

// Lazy binding, and never load: only ask for what is there (RTLD_LAZY | RTLD_NOLOAD).
constexpr int NoLoad = RTLD_LAZY | RTLD_NOLOAD;
static_assert(NoLoad == 5);

std::string const ExecutableExtension;

} // namespace

boost::filesystem::path GetPath()
{
    std::string const link = host::ProcFile("/self/exe");
    char buffer[2048];
    // readlink does not add a terminating NUL, so the returned size alone bounds the text copied
    // below.
    ssize_t const size = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (size < 0)
        throw std::system_error(errno, std::system_category());
    // A full buffer may hold a cut-off path.
    if (static_cast<std::size_t>(size) >= sizeof buffer)
        throw std::out_of_range("Index is out of range of array");
    return boost::filesystem::path(std::string(buffer, static_cast<std::size_t>(size)));
}

boost::filesystem::path GetExecutablePath()
{
    return GetPath();
}

boost::filesystem::path GetExecutablePath(boost::filesystem::path fallback) noexcept
{
    try {
        return GetPath();
    } catch (std::exception const&) {
        return fallback;
    }
}

std::string const& GetExecutableExtension() noexcept
{
    return ExecutableExtension;
}

boost::filesystem::path GetPath(std::string const& library)
{
    // With RTLD_NOLOAD, dlopen succeeds only for an object already in the process; a null handle
    // is reported as ENOENT, which GetLibraryPath relies on to try versioned names.
    void* handle = ::dlopen(library.c_str(), NoLoad);
    if (!handle)
        throw std::system_error(ENOENT, std::system_category(), "Failed to open the handle to '" + library + "'");
    char origin[PATH_MAX + 1] = {};
    // The origin is the directory holding the object, not its full path, so the requested name is
    // appended to it below.
    int const result = ::dlinfo(handle, RTLD_DI_ORIGIN, origin);
    ::dlclose(handle);
    if (result != 0)
        throw std::system_error(result, std::system_category(),
                                "Failed to get the filename for the '" + library + "' library");
    return boost::filesystem::path(std::string(origin) + "/" + library);
}

boost::filesystem::path GetLibraryPath(std::string const& name)
{
    // A bare name such as "ssl" becomes "libssl.so"; any name containing a dot is used as given.
    std::string const file = name.find('.') == std::string::npos ? "lib" + name + ".so" : name;
    try {
        return GetPath(file);
    } catch (std::system_error const& error) {
        if (error.code().value() != ENOENT)
            throw;
        // Versioned libraries are loaded under their versioned name (libfoo.so.1).
        for (auto const& loaded : GetLoadedLibraries()) {
            // Matches the name followed by a dot, so libfoo.so picks libfoo.so.1 but not
            // libfoo.so_x; the first match in link-map order wins.
            if (loaded.compare(0, file.size() + 1, file + ".") == 0)
                return GetPath(loaded);
        }
        throw;
    }
}

boost::filesystem::path GetLibraryPath(std::string const& name, boost::filesystem::path fallback) noexcept
{
    try {
        return GetLibraryPath(name);
    } catch (std::system_error const&) {
        return fallback;
    } catch (std::exception const&) {
        // Only allocation failures remain; the fallback is still the best answer.
        return fallback;
    }
}

std::vector<std::string> GetLoadedLibraries()
{
    // A null name gives the main program's handle, whose link map chains every loaded object.
    void* handle = ::dlopen(nullptr, NoLoad);
    if (!handle)
        throw std::runtime_error("Failed to get process handle");
    link_map* map = nullptr;
    int const result = ::dlinfo(handle, RTLD_DI_LINKMAP, &map);
    ::dlclose(handle);
    if (result != 0 || !map)
        throw std::system_error(result, std::system_category(), "Failed to get the process link map");

    // Keeps file names made of "lib", at least one character, ".so" and any suffix, e.g.
    // libc.so.6; the static regex is built once.
    static std::regex const pattern("lib.+\\.so.*", std::regex::ECMAScript);
    std::vector<std::string> libraries;
    // Starts after the first entry, which is the main program, and skips entries whose name is
    // empty.
    for (link_map const* entry = map->l_next; entry; entry = entry->l_next) {
        if (!entry->l_name || entry->l_name[0] == '\0')
            continue;
        std::string name = boost::filesystem::path(entry->l_name).filename().string();
        if (std::regex_match(name, pattern))
            libraries.push_back(std::move(name));
    }
    return libraries;
}

boost::filesystem::path ProcessPath(std::string path)
{
    // Only a leading tilde is replaced, by HOME or by a literal tilde when HOME is unset, so "~/x"
    // with HOME=/home/u becomes "/home/u/x".
    if (!path.empty() && path.front() == '~')
        path.replace(0, 1, environment::Get("HOME", "~"));
    return boost::filesystem::path(path);
}

} // namespace qor::system
