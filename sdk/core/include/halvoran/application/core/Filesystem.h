// The host filesystem behind IFilesystem. Stateless: one object may serve any
// number of users and threads.
#pragma once

#include <halvoran/application/core/IFilesystem.h>

namespace Halvoran::Application::Core {

class Filesystem : public IFilesystem {
public:
    Filesystem() = default;
    virtual ~Filesystem() = default;

    bool exists(path const& p) override;
    std::vector<path> listFiles(path const& directory) override;
    bool isRegularFile(path const& p) override;
    path relative(path const& p, path const& base) override;
    void copy_file(path const& from, path const& to) override;
    void remove(path const& p) override;
    void remove_all(path const& p) override;
    void rename(path const& from, path const& to) override;
    std::uintmax_t file_size(path const& p) override;
    std::vector<std::string> GetFileList(path const& directory, std::string const& extension) override;
    void CreateParentDirectories(path const& p) override;
    // Nested entries go through this same virtual operation, so a derived
    // class that overrides it is used at every level of the tree.
    void RecursiveDirectoryCopy(path const& from, path const& to) override;
    std::string ReadFileAsString(path const& p) override;
    void VerifiedFileWrite(path const& p, std::string const& content) override;
};

} // namespace Halvoran::Application::Core
