// Where the runtime family keeps its data.
//
// Both folders are computed from the environment on first use, once per
// process, with thread-safe one-time initialisation; later changes of
// QOR_DATA_DIR, XDG_CONFIG_HOME or HOME are not seen. SetDataFolder replaces
// the data folder without a lock: call it during start-up, before other
// threads ask for the folder. Nothing is created on disk.
#pragma once

#include <qor/system/Export.h>

#include <boost/filesystem/path.hpp>

namespace qor::system {

// QOR_DATA_DIR when set; else GetUserDataDirectory()/"qor-noded"; else, when
// no user home can be found, "/var/lib/qor-noded".
QOR_SYSTEM_API boost::filesystem::path GetDataFolder();

// Sets QOR_DATA_DIR to `folder` unless it is set already, then makes `folder`
// the data folder for the rest of the process. Reports nothing.
QOR_SYSTEM_API void SetDataFolder(boost::filesystem::path const& folder) noexcept;

// XDG_CONFIG_HOME when set; else HOME/".config"; else
// environment::GetUserAppdataDirectory(), whose failure reaches the caller
// and is not cached.
QOR_SYSTEM_API boost::filesystem::path GetUserDataDirectory();

} // namespace qor::system
