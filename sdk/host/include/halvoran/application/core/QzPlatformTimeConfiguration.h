// QzPlatformTimeConfiguration: the "time" configuration of the host: zone,
// offered zones, NTP servers and flag, a DST flag, the UTC and local
// date-time and the uptime, as pending and committed values over the host's
// time backend.
//
// Every value is read once from the backend when made; a read that fails
// keeps its default. CommitChangesEx applies the changed NTP servers, NTP
// flag, zone and UTC date-time in that order with one result each, then
// refreshes the clock values. The DST flag and the local date-time are never
// sent to the backend.
//
// Each value guards itself with its own reader/writer lock; no lock is held
// across values, backend calls or notifications. Callers do not change values
// while a commit runs. Notifications are raised on the calling thread.
#pragma once

#include <halvoran/application/core/IPlatformTimeConfiguration.h>
#include <halvoran/application/core/QzPlatformBaseConfiguration.h>
#include <halvoran/platformconfiguration/ITimeConfiguration.h>

#include <memory>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

class QzPlatformTimeConfiguration : public QzPlatformBaseConfiguration, public IPlatformTimeConfiguration {
public:
    // "time"
    static std::string const& Id();

    // Reads the host through a new PlatformConfiguration::TimeConfiguration.
    static std::shared_ptr<QzPlatformTimeConfiguration> MakeTimeConfiguration();
    // Reads the host through `backend`, which the configuration keeps.
    static std::shared_ptr<QzPlatformTimeConfiguration>
    MakeTimeConfiguration(std::unique_ptr<PlatformConfiguration::ITimeConfiguration> backend);

    QzPlatformTimeConfiguration(std::vector<std::string> const& ntpServers, std::string const& timezone,
                                std::vector<std::string> const& supportedTimezones, bool ntpEnabled, bool dstEnabled,
                                boost::posix_time::ptime const& utcDateTime,
                                boost::posix_time::ptime const& localDateTime,
                                boost::posix_time::time_duration const& upTime,
                                std::unique_ptr<PlatformConfiguration::ITimeConfiguration> backend);
    // Over a new PlatformConfiguration::TimeConfiguration.
    QzPlatformTimeConfiguration(std::vector<std::string> const& ntpServers, std::string const& timezone,
                                std::vector<std::string> const& supportedTimezones, bool ntpEnabled, bool dstEnabled,
                                boost::posix_time::ptime const& utcDateTime,
                                boost::posix_time::ptime const& localDateTime,
                                boost::posix_time::time_duration const& upTime);
    QzPlatformTimeConfiguration(QzPlatformTimeConfiguration const&) = delete;
    QzPlatformTimeConfiguration& operator=(QzPlatformTimeConfiguration const&) = delete;
    ~QzPlatformTimeConfiguration() override;

    // Re-reads the UTC and local date-time and the uptime (a failed read
    // gives not-a-date-time or zero), commits them and raises Refreshed.
    void Refresh() override;

    std::string UpTimeString() const override;
    std::string UtcDateTimeString() const override;
    std::vector<std::string> NtpServers() const override;
    boost::posix_time::time_duration Uptime() const override;
    boost::posix_time::ptime UtcDateTime() const override;
    boost::posix_time::ptime LocalDateTime() const override;
    std::string Timezone() const override;
    bool NtpEnabled() const override;
    bool DstEnabled() const override;
    std::vector<std::string> SupportedTimezones() const override;
    void SetNtpServers(std::vector<std::string> const& servers) override;
    void SetUtcDateTime(boost::posix_time::ptime const& dateTime) override;
    void SetTimezone(std::string const& timezone) override;
    void SetNtpEnabled(bool enabled) override;
    void SetDstEnabled(bool enabled) override;

    // Factory defaults: no NTP servers, NTP and DST off, zone "UTC", then a
    // commit whose failures are not reported.
    void Reset() override;
    void CommitChanges() override;
    CommitResult CommitChangesEx() override;
    void RollbackChanges() override;
    bool HasChanges() const override;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// The configuration registered under "time" with the process's platform.
// QzPlatformConfigurationException when nothing, or something else, is
// registered there.
std::shared_ptr<IPlatformTimeConfiguration> DefaultPlatformTimeConfiguration();

} // namespace Halvoran::Application::Core
