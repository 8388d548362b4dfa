#include <halvoran/application/core/Filesystem.h>

#include <halvoran/application/core/FileUtilities.h>
#include <halvoran/platformconfiguration/Exception.h>
#include <halvoran/platformconfiguration/FileReplace.h>

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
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

std::string ReadFileAsString(fs::path const& p)
{
    if (!fs::exists(p) || fs::is_directory(p))
        throw std::runtime_error("Unable to read file at " + p.string() + " as it does not exist");
    // A file that is there but cannot be read is no empty file: its users
    // would take it for one without settings and write over it.
    std::ifstream in(p.string(), std::ios::binary);
    if (!in.is_open())
        throw std::runtime_error("Unable to read file at " + p.string() + ": " + std::strerror(errno));
    try {
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (std::ios_base::failure const& error) {
        throw std::runtime_error("Unable to read file at " + p.string() + ": " + error.code().message());
    }
}

fs::path SetAsideUnreadableFile(fs::path const& file)
{
    if (!fs::exists(file))
        return {};
    // Never over a file kept before: it holds bytes of its own.
    for (int n = 1; n <= 100; ++n) {
        fs::path kept = file;
        kept += n == 1 ? std::string(".unreadable") : ".unreadable." + std::to_string(n);
        if (!fs::exists(fs::symlink_status(kept))) {
            fs::rename(file, kept);
            return kept;
        }
    }
    throw std::runtime_error("No free name to keep the unreadable file " + file.string() + " under");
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
