// Replaces a file whole: the text goes into a new file beside the target,
// is read back and compared, and the new file is renamed over the target,
// so readers see either the old or the new content and never a truncated
// one.
#pragma once

#include <boost/filesystem/path.hpp>

#include <string>

namespace Halvoran::PlatformConfiguration::Detail {

// The new file keeps the target's permission bits (0644 when there is no
// target). Throws file_create_error "Could not create file: <temporary> -
// <reason>", or the errors of FileVerify and FileRename; on failure the
// target is unchanged and the temporary file is removed.
void ReplaceFile(boost::filesystem::path const& target, std::string const& content);

} // namespace Halvoran::PlatformConfiguration::Detail
