// Safe replacement of configuration files.
//
// `FileRename` moves a freshly written file over its target with one atomic
// rename, so the target holds either its old or its new content at every
// moment, and then checks that the move took effect. `FileVerify` checks that
// a file holds exactly the expected bytes. Neither locks: callers serialise
// writers of one target. Failures are exceptions of Exception.h.
#pragma once

#include <boost/filesystem/path.hpp>

#include <sys/types.h>

#include <string>

namespace Halvoran::PlatformConfiguration::Detail {

// Makes the directory entries of `file`'s folder durable: a rename or link
// reaches the disk only once its directory does, and a power cut before that
// may bring back the old entry. Errors are ignored.
void SyncDirectory(boost::filesystem::path const& file);

// Moves `source` over `target`, replacing an existing file, and makes the
// rename durable. Throws file_notfound_error, file_rename_error or
// file_filesystem_error; the source stays in place on failure.
void FileRename(boost::filesystem::path const& source, boost::filesystem::path const& target);

// Throws file_open_error when `path` cannot be opened and file_verify_error
// when its bytes differ from `expected`.
void FileVerify(boost::filesystem::path const& path, std::string const& expected);

// Replaces `target` whole: `content` goes into a new file beside it, is
// synced, read back and compared, and the new file is renamed over the
// target. A new target gets `newFileMode`; an existing one keeps its own
// permission bits. Throws file_create_error "Could not create file:
// <temporary> - <reason>" or the errors of FileVerify and FileRename; on
// failure the target is unchanged and the temporary file is removed.
void ReplaceFile(boost::filesystem::path const& target, std::string const& content, mode_t newFileMode);

// The mode of new host files that every user reads (interfaces, resolv.conf).
inline constexpr mode_t kPublicFileMode = 0644;

} // namespace Halvoran::PlatformConfiguration::Detail
