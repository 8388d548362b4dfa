// Percent-decoding of URL texts and the mapping of a URL path onto a file
// below a root folder.
#pragma once

#include <boost/filesystem/path.hpp>

#include <optional>
#include <string>

namespace Halvoran::Application::Core::URL {

// The text with every "%" and two hexadecimal digits replaced by that byte
// ("+" stays). Empty when an escape is malformed ("%4g", "%-1", "%4", a lone
// "%") or the text holds or decodes to NUL, which would cut a path short.
std::optional<std::string> URLDecode(std::string const& text);

// The file that the path of url (query and fragment cut off, then decoded)
// names below root, with every symbolic link on the way followed (also one
// whose target is missing, since opening it for writing would create the
// target); empty when the path is malformed, holds a ".." segment, leads out
// of root through a link, or passes more than 40 links. Absolute paths are
// taken as relative to root. The file need not exist.
std::optional<boost::filesystem::path> ResolvePath(boost::filesystem::path const& root, std::string const& url);

} // namespace Halvoran::Application::Core::URL
