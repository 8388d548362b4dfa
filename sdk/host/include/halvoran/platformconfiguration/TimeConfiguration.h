// TimeConfiguration: the host's time backend. The zone is the target of the
// /etc/localtime link into the zone database under /usr/share/zoneinfo; both
// paths are settings so that tests and unusual hosts can move them. NTP, the
// uptime and setting the clock are not supported here: their getters give
// empty values and their setters throw NotImplemented.
//
// Holds nothing of the host: every call reads it afresh. No locks; callers
// do not run two SetTimezone at once.
#pragma once

#include <halvoran/platformconfiguration/Configurable.h>
#include <halvoran/platformconfiguration/ITimeConfiguration.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace Halvoran::PlatformConfiguration {

struct TimeSettings {
    // The zone database, without a trailing separator.
    std::string zoneInfoRoot = "/usr/share/zoneinfo";
    // The link whose target names the host's zone.
    std::string localTimeLink = "/etc/localtime";
};

class TimeConfiguration : public Configurable, public ITimeConfiguration {
public:
    explicit TimeConfiguration(TimeSettings settings = {});
    ~TimeConfiguration() override;

    bool IsNTPEnabled() override;                               // false
    std::vector<std::string> GetNTPServers() override;          // empty
    boost::posix_time::time_duration GetUpTime() override;      // zero
    std::string GetTimezone() override;
    std::string GetPosixTimezone() override;
    std::vector<std::string> GetTimezones() override;
    // Now, in whole seconds.
    boost::posix_time::ptime GetUTCDateTime() override;
    boost::posix_time::ptime GetLocalDateTime() override;
    bool SetNTPEnabled(bool enabled) override;                  // NotImplemented
    bool SetNTPServers(std::vector<std::string> servers) override; // NotImplemented
    bool SetUTCDateTime(boost::posix_time::ptime dateTime) override; // NotImplemented
    // Replaces the link, raises Changed and returns false.
    bool SetTimezone(std::string timezone) override;

private:
    TimeSettings settings_;
};

// The header of a compiled zone file (TZif): magic, version, 15 reserved
// bytes and six big-endian counts. Fields not read stay zero.
struct TzifHeader {
    char magic[4] = {};
    std::uint8_t version = 0;
    char reserved[15] = {};
    std::uint32_t tzh_ttisutcnt = 0;
    std::uint32_t tzh_ttisstdcnt = 0;
    std::uint32_t tzh_leapcnt = 0;
    std::uint32_t tzh_timecnt = 0;
    std::uint32_t tzh_typecnt = 0;
    std::uint32_t tzh_charcnt = 0;
};

namespace Detail {

// The link target without the zone database's path and separator.
// config_error with the filesystem's text when the link cannot be read;
// std::out_of_range when the target is shorter than that path.
std::string GetTimezone(TimeSettings const& settings = {});
// The POSIX rule of the file the link points to; empty when it has none.
std::string GetPosixTimezone(TimeSettings const& settings = {});
// Every zone file of the database, by relative name, in the order of a
// depth-first walk; "posix" and "right" trees are left out. A filesystem
// error ends the walk with the names found so far.
std::vector<std::string> GetTimezones(TimeSettings const& settings = {});
// Points the link at the named zone file and makes the process take it.
// Refused with config_error "timezone <zone> not found" unless the name
// stays inside the database and names a zone file; the link is replaced in
// one step, so a failure leaves the old one.
void SetTimezone(std::string const& zone, TimeSettings const& settings = {});

} // namespace Detail

namespace TimeDetail {

// The footer line of a version 2 or later TZif file; empty for a version 1
// file or one that cannot be read. Never throws.
std::string ReadPosixTimezoneFromFile(char const* path);
TzifHeader ReadHeader(std::ifstream& stream);
// Four bytes, most significant first.
std::uint32_t ReadTZStandardOrder(std::ifstream& stream);
// stat succeeds (following links) and the result is no directory.
bool PresentAndNotDir(std::string const& path);
// A file of the zone database: present, no directory, starting with the TZif
// magic, and not reached through the local-time link itself.
bool IsZoneFile(std::string const& path, TimeSettings const& settings);

} // namespace TimeDetail

} // namespace Halvoran::PlatformConfiguration
