// Checks on plugin names handed in by callers.
#pragma once

#include <string>

namespace qor::system::plugin::detail {

// True when `name` holds a ".." path element (with "/" or "\" as separators).
bool HasParentElement(std::string const& name);
// True when `name` names a file by an absolute path.
bool IsAbsolute(std::string const& name);

} // namespace qor::system::plugin::detail
