// File helpers for code that holds no IFilesystem. Each behaves as the
// Filesystem operation of the same name.
#pragma once

#include <boost/filesystem/path.hpp>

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
// waits (a FIFO would wait for a writer) and never makes a terminal the
// process's own; what opened is then checked through the descriptor, since a
// name checked before the open could be swapped in between.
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

// Keeps the bytes of a settings file that could not be read: renames it
// beside itself to the first free KeptName. The rename never replaces a
// name taken meanwhile (it moves on to the next one). Returns the new path,
// or an empty one when the file is gone. Throws
// (boost::filesystem::filesystem_error, std::runtime_error when no name is
// free) with the file left where it was.
boost::filesystem::path SetAsideUnreadableFile(boost::filesystem::path const& file);

// Writes over a settings file that could not be read without losing it:
// `write` stores the new content as a new file beside `file` (the path it
// is given); only then is `file` set aside (SetAsideUnreadableFile) and the
// new file renamed into its place. Returns the kept path, empty when the
// file had gone meanwhile. On any failure `file` keeps its name and bytes,
// the new file is removed and the error passes out (what `write` throws, or
// the errors of SetAsideUnreadableFile and Detail::FileRename).
boost::filesystem::path WriteOverUnreadableFile(boost::filesystem::path const& file,
                                                std::function<void(boost::filesystem::path const&)> const& write);

} // namespace Halvoran::Application::Core
