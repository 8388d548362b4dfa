/*
 * Reads and sets the host timezone through a local-time symlink pointing into a zoneinfo tree,
 * both named in TimeSettings. It lists zones by walking that tree and checking each file for the
 * TZif magic. It reads the POSIX TZ footer of a TZif file by skipping its two data blocks.
 * SetTimezone checks the name, swaps the link by staging a new one and renaming it over the old,
 * calls tzset and then raises Changed. The clocks come from std::time through gmtime_r and
 * localtime_r.
 */
#include "halvoran/platformconfiguration/TimeConfiguration.h"

#include "halvoran/platformconfiguration/Exception.h"
#include "halvoran/platformconfiguration/NotImplemented.h"

#include <boost/date_time/posix_time/conversion.hpp>
#include <boost/filesystem/operations.hpp>

#include <array>
#include <cerrno>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace Halvoran::PlatformConfiguration {

namespace fs = boost::filesystem;

namespace {

// A name that climbs out of the database or names something outside it.
bool LeavesTheDatabase(std::string const& zone)
{
    fs::path const name(zone);
    // An absolute name would escape the zoneinfo root when appended to it, as would any ".."
    // component; for example "../x" and "a/../../x" are both rejected.
    if (name.has_root_path())
        return true;
    for (auto const& part : name)
        if (part == "..")
            return true;
    return false;
}

// The link's target, relative targets resolved against the link's folder.
fs::path ReadLink(std::string const& link)
{
    try {
        fs::path target = fs::read_symlink(link);
        // Example: a link at /etc/localtime with target "../usr/share/zoneinfo/UTC" resolves to
        // "/usr/share/zoneinfo/UTC".
        if (target.is_relative())
            target = (fs::path(link).parent_path() / target).lexically_normal();
        return target;
    } catch (fs::filesystem_error const& e) {
        // Turns Boost's error into config_error, so callers only deal with this module's error
        // type.
        throw config_error(e.what());
    }
}

} // namespace

namespace TimeDetail {

// Reads four bytes as a big-endian unsigned number; bytes 00 00 01 02 give 258. At end of stream
// it returns what it has built so far.
std::uint32_t ReadTZStandardOrder(std::ifstream& stream)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        char byte = 0;
        if (!stream.get(byte))
            return value;
        value = (value << 8) | static_cast<std::uint8_t>(byte);
    }
    return value;
}

// Reads the TZif header: magic, version byte, reserved bytes, then six 32-bit counts in the order
// the format defines.
TzifHeader ReadHeader(std::ifstream& stream)
{
    TzifHeader header;
    stream.read(header.magic, sizeof header.magic);
    char version = 0;
    if (stream.get(version))
        header.version = static_cast<std::uint8_t>(version);
    stream.read(header.reserved, sizeof header.reserved);
    header.tzh_ttisutcnt = ReadTZStandardOrder(stream);
    header.tzh_ttisstdcnt = ReadTZStandardOrder(stream);
    header.tzh_leapcnt = ReadTZStandardOrder(stream);
    header.tzh_timecnt = ReadTZStandardOrder(stream);
    header.tzh_typecnt = ReadTZStandardOrder(stream);
    header.tzh_charcnt = ReadTZStandardOrder(stream);
    return header;
}

std::string ReadPosixTimezoneFromFile(char const* path)
{
    std::ifstream stream(path, std::ios::binary);
    TzifHeader const first = ReadHeader(stream);
    // A version byte of 0 marks a version 1 file, which has no footer, so the result is empty.
    if (first.version == 0)
        return {};
    // Widened so that absurd counts in a damaged file cannot overflow.
    std::int64_t const firstBlock = std::int64_t{first.tzh_ttisstdcnt} + first.tzh_ttisutcnt + first.tzh_charcnt +
                                    5 * std::int64_t{first.tzh_timecnt} + 6 * std::int64_t{first.tzh_typecnt} +
                                    8 * std::int64_t{first.tzh_leapcnt};
    stream.seekg(firstBlock, std::ios::cur);
    TzifHeader const second = ReadHeader(stream);
    // The second block uses 8-byte times, so each transition takes 9 bytes and each leap record
    // 12.
    std::int64_t const secondBlock = std::int64_t{second.tzh_ttisutcnt} + second.tzh_ttisstdcnt +
                                     second.tzh_charcnt + 9 * std::int64_t{second.tzh_timecnt} +
                                     6 * std::int64_t{second.tzh_typecnt} + 12 * std::int64_t{second.tzh_leapcnt};
    stream.seekg(secondBlock, std::ios::cur);
    std::string line;
    std::getline(stream, line); // the empty line that opens the footer
    line.clear();
    // The footer line is the POSIX TZ string, for example "EST5EDT,M3.2.0,M11.1.0".
    std::getline(stream, line);
    return line;
}

bool PresentAndNotDir(std::string const& path)
{
    struct stat status {};
    // stat follows links, so a link to a regular file counts as present, while a dangling link or
    // a folder does not.
    return ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool IsZoneFile(std::string const& path, TimeSettings const& settings)
{
    if (!PresentAndNotDir(path))
        return false;
    // The database's own "localtime" leads back to the link: pointing the
    // link at it would make a loop.
    boost::system::error_code ec;
    fs::path const link = fs::absolute(settings.localTimeLink).lexically_normal();
    fs::path current = fs::absolute(path).lexically_normal();
    // Follows at most 40 links, stopping at the first path that is not a link. For example, a
    // database entry "localtime" linking to the configured link path returns false.
    for (int hop = 0; hop < 40; ++hop) {
        if (current == link)
            return false;
        if (!fs::is_symlink(current, ec))
            break;
        fs::path const target = fs::read_symlink(current, ec);
        if (ec)
            return false;
        current = (target.is_absolute() ? target : current.parent_path() / target).lexically_normal();
    }
    std::ifstream stream(path, std::ios::binary);
    std::array<char, 4> magic{};
    // Only files whose first four bytes are "TZif" count as zones.
    return stream.read(magic.data(), magic.size()) && std::string_view(magic.data(), magic.size()) == "TZif";
}

} // namespace TimeDetail

namespace Detail {

std::string GetTimezone(TimeSettings const& settings)
{
    // Strips the root and the separator after it. Example: root "/usr/share/zoneinfo" (19
    // characters) and target "/usr/share/zoneinfo/Europe/Paris" give substr(20) = "Europe/Paris".
    // The target must lie under the root: a shorter target makes substr throw out_of_range.
    return ReadLink(settings.localTimeLink).string().substr(settings.zoneInfoRoot.size() + 1);
}

std::string GetPosixTimezone(TimeSettings const& settings)
{
    return TimeDetail::ReadPosixTimezoneFromFile(ReadLink(settings.localTimeLink).c_str());
}

std::vector<std::string> GetTimezones(TimeSettings const& settings)
{
    std::vector<std::string> zones;
    std::size_t const prefix = settings.zoneInfoRoot.size() + 1;
    boost::system::error_code ec;
    // Uses the error-code overloads, so an unreadable root gives an empty list, and the walk stops
    // at the first error and keeps the zones found so far.
    fs::recursive_directory_iterator it(settings.zoneInfoRoot, ec);
    for (fs::recursive_directory_iterator const end; !ec && it != end; it.increment(ec)) {
        std::string const full = it->path().string();
        // The root itself maps to an empty name.
        std::string const name = full.size() > prefix ? full.substr(prefix) : std::string();
        // The prefix test also matches other names starting with these words, such as
        // "posixrules".
        if (name.starts_with("posix") || name.starts_with("right")) {
            // Nothing below them is listed either.
            it.disable_recursion_pending();
            continue;
        }
        if (TimeDetail::IsZoneFile(full, settings))
            zones.push_back(name);
    }
    return zones;
}

void SetTimezone(std::string const& zone, TimeSettings const& settings)
{
    // The zone is joined to the root before the checks, so the checks see the full path the link
    // will point at.
    fs::path const target = fs::path(settings.zoneInfoRoot) / zone;
    if (zone.empty() || LeavesTheDatabase(zone) || !TimeDetail::IsZoneFile(target.string(), settings))
        throw config_error("timezone " + zone + " not found");

    // A new link beside the old one, renamed over it: the host is never left
    // without a local-time link, and a failure leaves the old one in place.
    fs::path const link(settings.localTimeLink);
    // Any leftover staged link from an earlier failed attempt is removed first, since
    // create_symlink fails when the name already exists.
    fs::path const staged = link.string() + ".new";
    boost::system::error_code ec;
    fs::remove(staged, ec);
    fs::create_symlink(target, staged, ec);
    if (ec)
        throw config_error("could not link " + staged.string() + " to " + target.string() + ": " + ec.message());
    // On POSIX, rename replaces the old link in one step.
    fs::rename(staged, link, ec);
    if (ec) {
        boost::system::error_code ignored;
        fs::remove(staged, ignored);
        throw config_error("could not replace " + link.string() + ": " + ec.message());
    }
    ::tzset();
}

} // namespace Detail

TimeConfiguration::TimeConfiguration(TimeSettings settings) : settings_(std::move(settings)) {}

TimeConfiguration::~TimeConfiguration() = default;

bool TimeConfiguration::IsNTPEnabled() { return false; }

std::vector<std::string> TimeConfiguration::GetNTPServers() { return {}; }

boost::posix_time::time_duration TimeConfiguration::GetUpTime() { return boost::posix_time::seconds(0); }

std::string TimeConfiguration::GetTimezone() { return Detail::GetTimezone(settings_); }

std::string TimeConfiguration::GetPosixTimezone() { return Detail::GetPosixTimezone(settings_); }

std::vector<std::string> TimeConfiguration::GetTimezones() { return Detail::GetTimezones(settings_); }

boost::posix_time::ptime TimeConfiguration::GetUTCDateTime()
{
    std::time_t const now = std::time(nullptr);
    std::tm parts{};
    if (::gmtime_r(&now, &parts) == nullptr)
        throw std::runtime_error("could not convert calendar time to UTC time");
    // Precision is whole seconds, since std::time gives no finer value.
    return boost::posix_time::ptime_from_tm(parts);
}

boost::posix_time::ptime TimeConfiguration::GetLocalDateTime()
{
    std::time_t const now = std::time(nullptr);
    std::tm parts{};
    if (::localtime_r(&now, &parts) == nullptr)
        throw std::runtime_error("could not convert calendar time to local time");
    return boost::posix_time::ptime_from_tm(parts);
}

bool TimeConfiguration::SetNTPEnabled(bool) { throw NotImplemented(); }

bool TimeConfiguration::SetNTPServers(std::vector<std::string>) { throw NotImplemented(); }

bool TimeConfiguration::SetUTCDateTime(boost::posix_time::ptime) { throw NotImplemented(); }

// Returns false because changing the zone never asks for a reboot. Changed is raised only after
// the link has been replaced, since any failure throws before that point.
bool TimeConfiguration::SetTimezone(std::string timezone)
{
    Detail::SetTimezone(timezone, settings_);
    Changed();
    return false;
}

} // namespace Halvoran::PlatformConfiguration
