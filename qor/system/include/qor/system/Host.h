// The roots under which the library reads the kernel's files: "/proc" and
// "/sys" by default. Tools and tests point them at copies of those trees.
//
// Thread-safe, but set them before any monitor or path function runs: values
// that are computed once per process are kept per root.
#pragma once

#include <qor/system/Export.h>

#include <boost/filesystem/path.hpp>

namespace qor::system::host {

QOR_SYSTEM_API void SetProcRoot(boost::filesystem::path root);
QOR_SYSTEM_API void SetSysRoot(boost::filesystem::path root);
QOR_SYSTEM_API boost::filesystem::path GetProcRoot();
QOR_SYSTEM_API boost::filesystem::path GetSysRoot();

} // namespace qor::system::host
