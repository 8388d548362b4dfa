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

std::string SystemText(int error) { return std::strerror(error); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

bool WriteAll(int fd, std::string const& content)
{
    char const* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t const written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Creates a fresh temporary file beside `target`: owner-only when the target
// is new (key files must never be readable by others, not even for a moment),
// otherwise with the target's own permissions so a rewrite changes no mode.
int CreateTemporary(fs::path const& target, fs::path& temporary)
{
    struct stat targetStat {};
    bool const hasTarget = ::stat(target.c_str(), &targetStat) == 0 && S_ISREG(targetStat.st_mode);
    for (int attempt = 0;; ++attempt) {
        temporary = target.parent_path() / fs::unique_path("%%%%-%%%%-%%%%-%%%%");
        int const fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            if (hasTarget)
                ::fchmod(fd, targetStat.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST || attempt == 8)
            throw pc::file_create_error("Could not create file: " + temporary.string() + " - " + SystemText(errno));
    }
}

void WriteVerified(fs::path const& target, std::string const& content)
{
    fs::path temporary;
    FileDescriptor file(CreateTemporary(target, temporary));
    try {
        if (!WriteAll(file.Get(), content) || ::fsync(file.Get()) != 0 || ::close(file.Release()) != 0)
            throw pc::file_create_error("Could not create file: " + temporary.string() + " - " + SystemText(errno));
        pc::Detail::FileVerify(temporary, content);
        pc::Detail::FileRename(temporary, target);
    } catch (...) {
        // Nothing that failed half-way should litter the target's directory.
        boost::system::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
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
    std::ifstream in(p.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

void Filesystem::VerifiedFileWrite(path const& p, std::string const& content) { WriteVerified(p, content); }

} // namespace Halvoran::Application::Core
