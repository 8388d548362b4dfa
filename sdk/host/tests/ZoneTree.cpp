/*
 * Builds a test zone database under a given root by copying chosen files from the host's
 * /usr/share/zoneinfo. It stops at the first file the host lacks and records why, leaving a
 * partial tree with no local-time link. On success it adds an alias link, a link back to the local
 * time, an empty folder, and an absolute local-time link to the requested zone.
 */
#include "ZoneTree.h"

namespace host_testing {

namespace fs = std::filesystem;

fs::path ZoneTree::HostZone(std::string const& name)
{
    return fs::path("/usr/share/zoneinfo") / name;
}

ZoneTree::ZoneTree(fs::path const& root, std::string const& zone)
{
    settings_.zoneInfoRoot = (root / "zoneinfo").string();
    settings_.localTimeLink = (root / "etc" / "localtime").string();
    fs::path const zones(settings_.zoneInfoRoot);

    char const* const copied[] = {"Europe/Berlin", "Europe/Paris", "America/New_York", "Etc/UTC",
                                  "posix/Europe/Berlin", "right/UTC", "posixrules", "zone.tab"};
    for (char const* name : copied) {
        if (!fs::exists(HostZone(name))) {
            missing_ = HostZone(name).string() + " is missing (package tzdata)";
            return;
        }
        fs::create_directories((zones / name).parent_path());
        fs::copy_file(HostZone(name), zones / name, fs::copy_options::overwrite_existing);
    }
    // As Debian ships them: an alias, a link back to the local time, a folder.
    fs::create_symlink("Etc/UTC", zones / "UTC");
    // This entry leads to localTimeLink, which is itself a link into this tree, so the zone list
    // has to leave it out.
    fs::create_symlink(settings_.localTimeLink, zones / "localtime");
    fs::create_directories(zones / "Antarctica");
    fs::create_directories(root / "etc");
    // The target is the absolute path inside the tree, so LinkTarget() matches Zone(zone) string
    // for string.
    fs::create_symlink(zones / zone, settings_.localTimeLink);
}

std::string ZoneTree::LinkTarget() const
{
    return fs::read_symlink(settings_.localTimeLink).string();
}

} // namespace host_testing
