// File helpers for code that holds no IFilesystem. Each behaves as the
// Filesystem operation of the same name.
#pragma once

#include <boost/filesystem/path.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

// Creates the directory that will hold `p` with every missing parent; a bare
// file name needs nothing.
void CreateParentDirectories(boost::filesystem::path const& p);

// Copies a file (overwriting the target) or a directory tree (creating
// directories, overwriting same-named files, keeping others). Throws
// std::runtime_error when `from` does not exist.
void RecursiveDirectoryCopy(boost::filesystem::path const& from, boost::filesystem::path const& to);

// Stems of the regular files (links followed) of `directory` whose extension
// equals `extension`, newest modification second first; among equal seconds
// the later-enumerated file comes first. Empty when `directory` is missing or
// is no directory.
std::vector<std::string> GetFileList(boost::filesystem::path const& directory, std::string const& extension);

// The most ReadFileAsString reads: 64 MiB, far above any settings or key
// file, so that a file that never ends cannot take the process's memory.
inline constexpr std::uint64_t MaxReadFileSize = std::uint64_t{64} << 20;

// A regular file open for reading, closed with the object. The open never
// waits for a FIFO's writer and never makes a terminal the process's own;
// what opened is then checked through the descriptor, since a name checked
// before the open could be swapped in between. Only a regular file that
// another process holds a lease on is waited for, until the lease is given
// up (at most the system's lease-break time).
class RegularFile {
public:
    explicit RegularFile(boost::filesystem::path const& p);
    ~RegularFile();
    RegularFile(RegularFile const&) = delete;
    RegularFile& operator=(RegularFile const&) = delete;

    // -1 when the open failed or what opened is no regular file.
    int Descriptor() const { return descriptor_; }
    // The size at the open.
    std::uint64_t Size() const { return size_; }
    // Why there is no descriptor: the system's text, or "not a regular file".
    std::string const& Failure() const { return failure_; }

private:
    int descriptor_ = -1;
    std::uint64_t size_ = 0;
    std::string failure_;
};

// The whole file. Throws std::runtime_error when it is missing or a directory,
// and when it cannot be opened or read ("Unable to read file at <p>: <reason>"),
// which includes what is no regular file (a FIFO, a device: "not a regular
// file") and a file of more than MaxReadFileSize bytes; nothing waits.
std::string ReadFileAsString(boost::filesystem::path const& p);

// The names a file that could not be read is kept under: n = 1 gives
// "<file>.unreadable", n from 2 to KeptNameCount "<file>.unreadable.<n>".
inline constexpr int KeptNameCount = 100;
boost::filesystem::path KeptName(boost::filesystem::path const& file, int n);

// Writes over a settings file that could not be read without losing it, and
// so that the name holds a whole file at every moment, the old or the new,
// wherever the process dies: `write` stores the new content beside `file`
// under the path it is given ("<file>.new-" and eight hexadecimal digits);
// then `file` gets a second name, the first free KeptName (a link, which
// never replaces a name taken meanwhile), and the new file is renamed over
// `file`. Where the system refuses the link (another user's file under
// fs.protected_hardlinks, a filesystem without links), the new file takes
// the kept name and trades places with `file` in one step instead.
// Returns the kept path, empty when the file had gone meanwhile. On any
// failure `file` keeps its name and bytes, the second name and the new file
// go again, and the error passes out: what `write` throws,
// boost::filesystem::filesystem_error "Could not keep the unreadable file",
// std::runtime_error when no kept name is free, or the errors of
// Detail::FileRename. A process that dies in between may leave the new file
// (see RemoveStaleNewFiles) or a second kept name of the old one.
boost::filesystem::path WriteOverUnreadableFile(boost::filesystem::path const& file,
                                                std::function<void(boost::filesystem::path const&)> const& write);

// Whether `candidate` is a new file that WriteOverUnreadableFile writes for
// `file`: in the same folder, "<file name>.new-" and eight hexadecimal digits.
bool IsNewFileOf(boost::filesystem::path const& file, boost::filesystem::path const& candidate);

// A save takes far less; a new file unchanged for longer was left by a
// process that died.
inline constexpr std::chrono::minutes StaleNewFileAge{1};

// Removes the new files of `file` (IsNewFileOf) last changed more than
// StaleNewFileAge ago: they hold settings a save never finished. Younger
// ones may belong to a save in another process. Errors are ignored.
void RemoveStaleNewFiles(boost::filesystem::path const& file);

} // namespace Halvoran::Application::Core
