// Safe replacement of configuration files.
//
// `FileRename` moves a freshly written file over its target with one atomic
// rename, so the target holds either its old or its new content at every
// moment, and then checks that the move took effect. `FileVerify` checks that
// a file holds exactly the expected bytes. Neither locks: callers serialise
// writers of one target. Failures are exceptions of Exception.h.
#pragma once

#include <boost/filesystem/path.hpp>

#include <string>

namespace Halvoran::PlatformConfiguration::Detail {

// Moves `source` over `target`, replacing an existing file, and makes the
// rename durable. Throws file_notfound_error, file_rename_error or
// file_filesystem_error; the source stays in place on failure.
void FileRename(boost::filesystem::path const& source, boost::filesystem::path const& target);

// Throws file_open_error when `path` cannot be opened and file_verify_error
// when its bytes differ from `expected`.
void FileVerify(boost::filesystem::path const& path, std::string const& expected);

} // namespace Halvoran::PlatformConfiguration::Detail
