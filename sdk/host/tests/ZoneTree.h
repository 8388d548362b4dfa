// A small zone database in a temporary folder, made of real files copied
// from the host's /usr/share/zoneinfo, with a local-time link beside it.
#pragma once

#include <halvoran/platformconfiguration/TimeConfiguration.h>

#include <filesystem>
#include <string>

namespace host_testing {

class ZoneTree {
public:
    // Builds <root>/zoneinfo and <root>/etc/localtime -> <root>/zoneinfo/<zone>.
    ZoneTree(std::filesystem::path const& root, std::string const& zone);

    // False with a reason when the host has no zone database to copy from.
    bool Available() const { return missing_.empty(); }
    std::string const& Missing() const { return missing_; }

    Halvoran::PlatformConfiguration::TimeSettings const& Settings() const { return settings_; }
    std::string Zone(std::string const& name) const { return settings_.zoneInfoRoot + "/" + name; }
    std::string LinkTarget() const;

    // The host's copy of a zone file.
    static std::filesystem::path HostZone(std::string const& name);

private:
    Halvoran::PlatformConfiguration::TimeSettings settings_;
    std::string missing_;
};

} // namespace host_testing
