// The filesystem seen by the file store and the log settings.
//
// Paths follow Boost.Filesystem's model; contents are byte strings, read and
// written in binary. Failures are exceptions: Boost's filesystem_error from the
// primitive operations, std::runtime_error from RecursiveDirectoryCopy on a
// missing source and from ReadFileAsString on a source that is missing or
// cannot be opened or read, and the PlatformConfiguration errors
// from VerifiedFileWrite. Nothing here locks.
//
// Objects are created as shared objects of the concrete type and held through
// std::shared_ptr<IFilesystem>, which deletes them; hence no virtual destructor.
#pragma once

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

class IFilesystem {
public:
    using path = boost::filesystem::path;

    virtual bool exists(path const& p) = 0;
    // Every entry of `directory` (not recursive, "." and ".." left out), in
    // enumeration order, each joined to `directory`.
    virtual std::vector<path> listFiles(path const& directory) = 0;
    virtual bool isRegularFile(path const& p) = 0;
    virtual path relative(path const& p, path const& base) = 0;
    // Never overwrites: an existing target is an error.
    virtual void copy_file(path const& from, path const& to) = 0;
    virtual void remove(path const& p) = 0;
    virtual void remove_all(path const& p) = 0;
    virtual void rename(path const& from, path const& to) = 0;
    virtual std::uintmax_t file_size(path const& p) = 0;
    // Stems of the regular files of `directory` whose extension is
    // `extension` (dot included), newest modification first.
    virtual std::vector<std::string> GetFileList(path const& directory, std::string const& extension) = 0;
    virtual void CreateParentDirectories(path const& p) = 0;
    // Copies a file, or a directory with everything below it, overwriting
    // files of the same name in the target.
    virtual void RecursiveDirectoryCopy(path const& from, path const& to) = 0;
    virtual std::string ReadFileAsString(path const& p) = 0;
    // Replaces the file's content through a temporary file beside it that is
    // synced and read back before it is renamed over the target.
    virtual void VerifiedFileWrite(path const& p, std::string const& content) = 0;

protected:
    ~IFilesystem() = default;
};

} // namespace Halvoran::Application::Core
