#include <halvoran/application/core/Filesystem.h>

#include <halvoran/application/core/FileUtilities.h>
#include <halvoran/platformconfiguration/Exception.h>
#include <halvoran/platformconfiguration/FileReplace.h>

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Halvoran::Application::Core {
namespace fs = boost::filesystem;
namespace pc = Halvoran::PlatformConfiguration;

namespace {

template <typename Recurse>
void CopyTree(fs::path const& from, fs::path const& to, Recurse&& recurse)
{
    if (!fs::exists(from))
        throw std::runtime_error("Unable to copy from target path '" + from.string() + "' as it does not exist");
    if (fs::is_directory(from)) {
        fs::create_directories(to);
        for (fs::directory_entry const& entry : fs::directory_iterator(from))
            recurse(entry.path(), to / entry.path().filename());
        return;
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

} // namespace

void CreateParentDirectories(fs::path const& p)
{
    fs::path const parent = p.parent_path();
    if (parent.empty())
        return;
    if (!fs::is_directory(fs::status(parent)))
        fs::create_directories(parent);
}

void RecursiveDirectoryCopy(fs::path const& from, fs::path const& to)
{
    CopyTree(from, to, [](fs::path const& f, fs::path const& t) { RecursiveDirectoryCopy(f, t); });
}

std::vector<std::string> GetFileList(fs::path const& directory, std::string const& extension)
{
    std::vector<std::string> names;
    if (!fs::is_directory(fs::status(directory)))
        return names;
    fs::path const wanted(extension);
    std::multimap<std::time_t, fs::path> byTime;
    for (fs::directory_entry const& entry : fs::directory_iterator(directory)) {
        fs::path const& p = entry.path();
        if (!fs::is_regular_file(fs::status(p)) || p.extension() != wanted)
            continue;
        byTime.emplace(fs::last_write_time(p), p);
    }
    for (auto it = byTime.rbegin(); it != byTime.rend(); ++it)
        names.push_back(it->second.stem().string());
    return names;
}

RegularFile::RegularFile(fs::path const& p)
{
    descriptor_ = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor_ < 0) {
        failure_ = std::strerror(errno);
        return;
    }
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0)
        failure_ = std::strerror(errno);
    else if (!S_ISREG(status.st_mode))
        failure_ = "not a regular file";
    else {
        size_ = static_cast<std::uint64_t>(status.st_size);
        return;
    }
    ::close(descriptor_);
    descriptor_ = -1;
}

RegularFile::~RegularFile()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::string ReadFileAsString(fs::path const& p)
{
    if (!fs::exists(p) || fs::is_directory(p))
        throw std::runtime_error("Unable to read file at " + p.string() + " as it does not exist");
    // A file that is there but cannot be read is no empty file: its users
    // would take it for one without settings and write over it.
    auto const fail = [&](std::string const& reason) {
        return std::runtime_error("Unable to read file at " + p.string() + ": " + reason);
    };
    RegularFile const file(p);
    if (file.Descriptor() < 0)
        throw fail(file.Failure());
    std::string const tooLarge = "larger than " + std::to_string(MaxReadFileSize) + " bytes";
    if (file.Size() > MaxReadFileSize)
        throw fail(tooLarge);
    std::string text;
    text.reserve(static_cast<std::size_t>(file.Size()));
    char buffer[65536];
    for (;;) {
        ssize_t const count = ::read(file.Descriptor(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw fail(std::strerror(errno));
        if (count == 0)
            return text;
        // A file that grows while it is read is bounded too.
        if (text.size() + static_cast<std::size_t>(count) > MaxReadFileSize)
            throw fail(tooLarge);
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

fs::path KeptName(fs::path const& file, int n)
{
    fs::path kept = file;
    kept += n == 1 ? std::string(".unreadable") : ".unreadable." + std::to_string(n);
    return kept;
}

fs::path SetAsideUnreadableFile(fs::path const& file)
{
    // A name checked first could be taken before the rename, which would
    // then replace a file kept earlier: only the rename itself may decide.
    for (int n = 1; n <= KeptNameCount; ++n) {
        fs::path const kept = KeptName(file, n);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0)
            return kept;
        int const error = errno;
        if (error == EEXIST)
            continue;
        // Gone meanwhile: nothing to keep.
        if (error == ENOENT && !fs::exists(fs::symlink_status(file)))
            return {};
        throw fs::filesystem_error("Could not keep the unreadable file", file, kept,
                                   boost::system::error_code(error, boost::system::system_category()));
    }
    throw std::runtime_error("No free name to keep the unreadable file " + file.string() + " under");
}

fs::path WriteOverUnreadableFile(fs::path const& file, std::function<void(fs::path const&)> const& write)
{
    fs::path fresh = file;
    fresh += fs::unique_path(".new-%%%%%%%%");
    fs::path kept;
    try {
        write(fresh);
        kept = SetAsideUnreadableFile(file);
    } catch (...) {
        boost::system::error_code ignored;
        fs::remove(fresh, ignored);
        throw;
    }
    try {
        pc::Detail::FileRename(fresh, file);
    } catch (...) {
        // Back where it was, unless something took the name meanwhile.
        if (!kept.empty())
            ::renameat2(AT_FDCWD, kept.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE);
        boost::system::error_code ignored;
        fs::remove(fresh, ignored);
        throw;
    }
    return kept;
}

bool Filesystem::exists(path const& p) { return fs::exists(p); }

std::vector<Filesystem::path> Filesystem::listFiles(path const& directory)
{
    std::vector<path> entries;
    for (fs::directory_entry const& entry : fs::directory_iterator(directory))
        entries.push_back(directory / entry.path().filename());
    return entries;
}

bool Filesystem::isRegularFile(path const& p) { return fs::is_regular_file(p); }

Filesystem::path Filesystem::relative(path const& p, path const& base) { return fs::relative(p, base); }

void Filesystem::copy_file(path const& from, path const& to) { fs::copy_file(from, to); }

void Filesystem::remove(path const& p) { fs::remove(p); }

void Filesystem::remove_all(path const& p) { fs::remove_all(p); }

void Filesystem::rename(path const& from, path const& to) { fs::rename(from, to); }

std::uintmax_t Filesystem::file_size(path const& p) { return fs::file_size(p); }

std::vector<std::string> Filesystem::GetFileList(path const& directory, std::string const& extension)
{
    return Core::GetFileList(directory, extension);
}

void Filesystem::CreateParentDirectories(path const& p) { Core::CreateParentDirectories(p); }

void Filesystem::RecursiveDirectoryCopy(path const& from, path const& to)
{
    CopyTree(from, to, [this](path const& f, path const& t) { RecursiveDirectoryCopy(f, t); });
}

std::string Filesystem::ReadFileAsString(path const& p) { return Core::ReadFileAsString(p); }

// Settings and key files are never readable by others.
void Filesystem::VerifiedFileWrite(path const& p, std::string const& content)
{
    pc::Detail::ReplaceFile(p, content, 0600);
}

} // namespace Halvoran::Application::Core
