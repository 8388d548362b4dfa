// Paths of the kernel files the library reads, under the configured roots.
#pragma once

#include <string>

namespace qor::system::host {

// The root's text followed by `relative`, which starts with "/".
std::string ProcFile(char const* relative);
std::string SysFile(char const* relative);

} // namespace qor::system::host
