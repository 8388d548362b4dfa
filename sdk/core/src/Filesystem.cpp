/*
 * File helpers: copying trees, listing files by extension newest first, bounded reads through
 * RegularFile, and recovery for settings files that exist but cannot be read.
 * WriteOverUnreadableFile writes new content under a ".new-" name and keeps the old file under a
 * ".unreadable" name, by hard link where the system allows it and by an atomic exchange where it
 * does not. It then moves the new file into place, and RemoveStaleNewFiles clears files left by
 * saves that never finished. Filesystem exposes these helpers and plain boost::filesystem calls as
 * members.
 */
#include <halvoran/application/core/Filesystem.h>

#include <halvoran/application/core/FileUtilities.h>
#include <halvoran/platformconfiguration/Exception.h>
#include <halvoran/platformconfiguration/FileReplace.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Halvoran::Application::Core {
namespace fs = boost::filesystem;
namespace pc = Halvoran::PlatformConfiguration;

namespace {

// Copies a file over any existing one, or copies a directory by creating it and passing each entry
// to recurse, so the caller decides which function handles the children. exists and is_directory
// follow symlinks.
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

// Creates every missing directory above p. A bare file name has an empty parent, so nothing is
// done.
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

// Returns the stems of regular files whose extension equals extension, newest first, so extension
// must include the dot, as in ".json". A missing directory gives an empty list, and the multimap
// keeps every file even when two share a write time.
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

// On failure, descriptor_ is -1 and failure_ holds the reason; on success, size_ holds the size
// reported by fstat.
RegularFile::RegularFile(fs::path const& p)
{
    descriptor_ = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // A lease another process holds on the file (file servers take them)
    // refuses an open that may not wait; a file is no FIFO, and its open
    // waits until the lease is given up.
    if (descriptor_ < 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) {
        struct stat status {};
        if (::stat(p.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            descriptor_ = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        else
            errno = EWOULDBLOCK;
    }
    if (descriptor_ < 0) {
        failure_ = std::strerror(errno);
        return;
    }
    // fstat checks the object actually opened, which can differ from what stat saw if the path was
    // replaced in between.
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

// Throws runtime_error for a missing path or a directory, an open or read failure, or a file over
// MaxReadFileSize; otherwise it returns the whole contents. Reads are retried on EINTR.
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

// The suffix goes after the full name: for "a.json", n 1 gives "a.json.unreadable" and n 3 gives
// "a.json.unreadable.3".
fs::path KeptName(fs::path const& file, int n)
{
    fs::path kept = file;
    kept += n == 1 ? std::string(".unreadable") : ".unreadable." + std::to_string(n);
    return kept;
}

namespace {

std::string const NewFileInfix = ".new-";

// The new file of a save over `file`: its name and eight hexadecimal digits.
fs::path NewFileName(fs::path const& file)
{
    fs::path fresh = file;
    fresh += fs::unique_path(NewFileInfix + "%%%%%%%%");
    return fresh;
}

// Compares device and inode, using lstat so a symlink is compared as itself rather than as its
// target. Returns false if either path is missing.
bool SameFile(fs::path const& a, fs::path const& b)
{
    struct stat first {};
    struct stat second {};
    return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

fs::filesystem_error KeepError(fs::path const& file, fs::path const& kept, int error)
{
    return fs::filesystem_error("Could not keep the unreadable file", file, kept,
                                boost::system::error_code(error, boost::system::system_category()));
}

std::runtime_error NoKeptNameError(fs::path const& file)
{
    return std::runtime_error("No free name to keep the unreadable file " + file.string() + " under");
}

// A second name for `file`, the first free KeptName; a link never replaces a
// name taken meanwhile. Empty when the file is gone; nothing when the system
// refuses the link (another user's file under fs.protected_hardlinks, a
// filesystem without links).
std::optional<fs::path> LinkAside(fs::path const& file)
{
    // link fails with EEXIST on a taken name instead of replacing it, so each KeptName up to
    // KeptNameCount is tried in turn.
    for (int n = 1; n <= KeptNameCount; ++n) {
        fs::path const kept = KeptName(file, n);
        if (::link(file.c_str(), kept.c_str()) == 0)
            return kept;
        int const error = errno;
        if (error == EEXIST)
            continue;
        // ENOENT can also come from a missing directory; only a file that is really gone gives the
        // empty path.
        if (error == ENOENT && !fs::exists(fs::symlink_status(file)))
            return fs::path();
        if (error == EPERM || error == EMLINK)
            return std::nullopt;
        throw KeepError(file, kept, error);
    }
    throw NoKeptNameError(file);
}

// Where no link can be made: the new file takes the first free KeptName and
// then trades places with `file` in one step, so that the name never goes
// empty. On failure the new file is back under its own name.
fs::path ExchangeAside(fs::path const& file, fs::path const& fresh)
{
    for (int n = 1; n <= KeptNameCount; ++n) {
        fs::path const kept = KeptName(file, n);
        // RENAME_NOREPLACE moves the new file to the kept name only while that name is free.
        if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) != 0) {
            int const error = errno;
            if (error == EEXIST)
                continue;
            throw KeepError(file, kept, error);
        }
        // RENAME_EXCHANGE swaps the two names in one step: file gets the new contents and kept
        // gets the old ones.
        if (::renameat2(AT_FDCWD, kept.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) == 0) {
            pc::Detail::SyncDirectory(file);
            return kept;
        }
        int const error = errno;
        ::rename(kept.c_str(), fresh.c_str());
        throw KeepError(file, kept, error);
    }
    throw NoKeptNameError(file);
}

} // namespace

// Calls write to fill the fresh path, sets the old file aside, puts the new file in its place, and
// returns the name the old contents now live under. The returned path is empty when the file
// vanished before it could be linked. Any exception removes the fresh file and is rethrown.
fs::path WriteOverUnreadableFile(fs::path const& file, std::function<void(fs::path const&)> const& write)
{
    fs::path const fresh = NewFileName(file);
    fs::path kept;
    try {
        write(fresh);
        auto const linked = LinkAside(file);
        if (!linked)
            return ExchangeAside(file, fresh);
        kept = *linked;
        // With the link in place, the old contents survive under kept while the rename replaces
        // the name.
        pc::Detail::FileRename(fresh, file);
        return kept;
    } catch (...) {
        // The name still holds the user's file: its second name goes again.
        if (!kept.empty() && SameFile(kept, file))
            ::unlink(kept.c_str());
        boost::system::error_code ignored;
        fs::remove(fresh, ignored);
        throw;
    }
}

bool IsNewFileOf(fs::path const& file, fs::path const& candidate)
{
    std::string const prefix = file.filename().string() + NewFileInfix;
    std::string const name = candidate.filename().string();
    return candidate.parent_path() == file.parent_path() && name.size() == prefix.size() + 8 &&
           name.compare(0, prefix.size(), prefix) == 0 &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes new files from earlier saves once they are older than StaleNewFileAge. Errors in
// listing, reading times or removing files are swallowed, so the caller's save carries on.
void RemoveStaleNewFiles(fs::path const& file)
{
    fs::path const folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    boost::system::error_code listing;
    auto const now = std::chrono::system_clock::now();
    for (fs::directory_iterator entries(folder, listing); !listing && entries != fs::directory_iterator();
         entries.increment(listing)) {
        // Rebuilt from file's own parent so that the parent comparison in IsNewFileOf holds; for a
        // bare name the listing is of "." while both parents stay empty.
        fs::path const candidate = file.parent_path() / entries->path().filename();
        if (!IsNewFileOf(file, candidate))
            continue;
        boost::system::error_code error;
        std::time_t const changed = fs::last_write_time(candidate, error);
        if (!error && now - std::chrono::system_clock::from_time_t(changed) > StaleNewFileAge)
            fs::remove(candidate, error);
    }
}

bool Filesystem::exists(path const& p) { return fs::exists(p); }

// Each entry is joined to directory by name, in directory order, with subdirectories included.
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
    // Recursion goes through this object's member rather than the free function.
    CopyTree(from, to, [this](path const& f, path const& t) { RecursiveDirectoryCopy(f, t); });
}

std::string Filesystem::ReadFileAsString(path const& p) { return Core::ReadFileAsString(p); }

// Settings and key files are never readable by others.
void Filesystem::VerifiedFileWrite(path const& p, std::string const& content)
{
    // 0600 applies only when p does not exist yet, because ReplaceFile gives an existing regular
    // file its own mode back.
    pc::Detail::ReplaceFile(p, content, 0600);
}

} // namespace Halvoran::Application::Core
