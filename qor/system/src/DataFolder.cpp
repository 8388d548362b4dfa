#include "qor/system/DataFolder.h"

#include "qor/system/Environment.h"

#include <system_error>

namespace qor::system {

namespace {

boost::filesystem::path ComputeDataFolder()
{
    try {
        if (environment::IsSet("QOR_DATA_DIR"))
            return environment::Get("QOR_DATA_DIR");
    } catch (std::exception const&) {
        // A variable that cannot be read counts as not set.
    }
    try {
        return GetUserDataDirectory() / "qor-noded";
    } catch (std::system_error const&) {
        return "/var/lib/qor-noded";
    }
}

boost::filesystem::path& DataFolder()
{
    static boost::filesystem::path folder = ComputeDataFolder();
    return folder;
}

boost::filesystem::path ComputeUserDataDirectory()
{
    if (environment::IsSet("XDG_CONFIG_HOME"))
        return environment::Get("XDG_CONFIG_HOME");
    if (environment::IsSet("HOME"))
        return boost::filesystem::path(environment::Get("HOME")) / ".config";
    return environment::GetUserAppdataDirectory();
}

} // namespace

boost::filesystem::path GetDataFolder()
{
    return DataFolder();
}

void SetDataFolder(boost::filesystem::path const& folder) noexcept
{
    try {
        environment::Set("QOR_DATA_DIR", folder.c_str(), environment::Overwrite::Keep);
    } catch (std::exception const&) {
        // The cached folder below is what counts; the variable is a courtesy.
    }
    try {
        // Copy first, then swap (which cannot fail): the cache is never half replaced.
        boost::filesystem::path copy(folder);
        DataFolder().swap(copy);
    } catch (std::exception const&) {
    }
}

boost::filesystem::path GetUserDataDirectory()
{
    // A throwing initialiser leaves the static unset, so the next call tries again.
    static boost::filesystem::path const directory = ComputeUserDataDirectory();
    return directory;
}

} // namespace qor::system
