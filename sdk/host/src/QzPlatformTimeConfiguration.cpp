/*
 * Presents the host's time settings: NTP servers and flag, timezone, DST flag, supported zones,
 * the UTC and local clocks, and uptime. Each is held in a change-tracked parameter over an
 * ITimeConfiguration backend. The factory reads every value once, using fallbacks when a read
 * throws. Setters only stage values; CommitChangesEx pushes each staged setting through the
 * Outcome helper, raises RebootRequired once if any backend call asked for it, rereads the clocks
 * and uptime through Impl::Refresh, and returns a status built from the successes and failures.
 * DefaultPlatformTimeConfiguration fetches the shared instance registered in QzPlatform under Id.
 */
#include "halvoran/application/core/QzPlatformTimeConfiguration.h"

#include "halvoran/application/core/CommitResult.h"
#include "halvoran/application/core/QzDateTimeParam.h"
#include "halvoran/application/core/QzParam.h"
#include "halvoran/application/core/QzPlatform.h"
#include "halvoran/platformconfiguration/TimeConfiguration.h"
#include "halvoran/utility/CollectionStream.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <exception>
#include <sstream>
#include <utility>

namespace Halvoran::Application::Core {

namespace {

using boost::posix_time::ptime;
using boost::posix_time::time_duration;
using PlatformConfiguration::ITimeConfiguration;

// The starting value when the backend cannot give one.
template <typename T, typename Read>
T ReadOr(T fallback, Read read)
{
    // Only exceptions derived from std::exception are turned into the fallback.
    try {
        return read();
    } catch (std::exception const&) {
        return fallback;
    }
}

std::string ListText(std::vector<std::string> const& items)
{
    std::ostringstream text;
    // Called with explicit qualification because the collection operator lives in Utility, and
    // argument-dependent lookup for a std::vector of std::string only searches namespace std.
    Utility::operator<<(text, items);
    return text.str();
}

std::string DateTimeText(ptime const& value)
{
    std::ostringstream text;
    // Uses Boost's ptime stream output; a not_a_date_time value prints as "not-a-date-time".
    text << value;
    return text.str();
}

// Counts what a commit tried and builds its result.
class Outcome {
public:
    // Calls the setter with the pending value; commits the value on success.
    template <typename T, typename Setter>
    void Apply(char const* name, char const* call, QzParam<T>& param, std::string const& printed, Setter setter)
    {
        // An unchanged parameter is skipped and counts as neither a success nor a failure.
        if (!param.HasChanges())
            return;
        T const value = param.Value();
        try {
            // A true return from the setter means a reboot is needed; the flag only ever turns on,
            // so one such setting is enough.
            if (setter(value))
                rebootRequired = true;
        } catch (std::exception const& e) {
            // The parameter is left uncommitted, so the rejected value stays staged.
            result.results.push_back(
                {name, SettingResultCodes::Failure, MakeFailedSettingMessage(call, printed, e.what())});
            ++failures;
            return;
        }
        result.results.push_back({name, SettingResultCodes::Success, MakeSuccessfulSettingMessage(call, printed)});
        param.CommitChanges();
        ++successes;
    }

    CommitResult Finish()
    {
        // Example: 2 successes and 1 failure give PartialFailure, 0 and 2 give AllFailed, and no
        // attempts at all give Success because failures is 0.
        result.status = failures == 0    ? CommitStatus::Success
                        : successes == 0 ? CommitStatus::AllFailed
                                         : CommitStatus::PartialFailure;
        // Moves the result out, so Finish is meant to be called once per Outcome.
        return std::move(result);
    }

    bool rebootRequired = false;

private:
    CommitResult result{CommitStatus::Success, {}};
    int successes = 0;
    int failures = 0;
};

} // namespace

// Owner is kept so Refresh can raise the outer object's Refreshed signal.
class QzPlatformTimeConfiguration::Impl {
public:
    Impl(QzPlatformTimeConfiguration& owner, std::vector<std::string> const& ntpServers, std::string const& timezone,
         std::vector<std::string> const& supportedTimezones, bool ntpEnabled, bool dstEnabled, ptime const& utc,
         ptime const& local, time_duration const& upTime, std::unique_ptr<ITimeConfiguration> backend)
        : ntpServers(ntpServers), timezone(timezone), supportedTimezones(supportedTimezones), ntpEnabled(ntpEnabled),
          dstEnabled(dstEnabled), utcDateTime(utc), localDateTime(local), upTime(upTime), backend(std::move(backend)),
          owner(owner)
    {
    }

    // Rereads the backend's clocks and uptime. A clock that cannot be read becomes not_a_date_time
    // and uptime falls back to zero. Each reread value is committed straight away, so a refresh
    // leaves these parameters with nothing staged.
    void Refresh()
    {
        auto const reread = [](QzDateTimeParam& param, auto read) {
            try {
                param.SetValue(read());
            } catch (std::exception const&) {
                param.SetValue(ptime(boost::posix_time::not_a_date_time));
            }
            param.CommitChanges();
        };
        reread(utcDateTime, [this] { return backend->GetUTCDateTime(); });
        reread(localDateTime, [this] { return backend->GetLocalDateTime(); });
        upTime.SetValue(ReadOr(time_duration(0, 0, 0), [this] { return backend->GetUpTime(); }));
        upTime.CommitChanges();
        // Raised after all three values are stored, so observers see a consistent set.
        owner.Refreshed();
    }

    QzParam<std::vector<std::string>> ntpServers;
    QzParam<std::string> timezone;
    QzParam<std::vector<std::string>> supportedTimezones;
    QzParam<bool> ntpEnabled;
    QzParam<bool> dstEnabled;
    QzDateTimeParam utcDateTime;
    QzDateTimeParam localDateTime;
    QzParam<time_duration> upTime;
    std::unique_ptr<ITimeConfiguration> backend;
    QzPlatformTimeConfiguration& owner;
};

std::string const& QzPlatformTimeConfiguration::Id()
{
    // Key under which DefaultPlatformTimeConfiguration looks this configuration up in QzPlatform.
    static std::string const id = "time";
    return id;
}

std::shared_ptr<QzPlatformTimeConfiguration> QzPlatformTimeConfiguration::MakeTimeConfiguration()
{
    return MakeTimeConfiguration(std::make_unique<PlatformConfiguration::TimeConfiguration>());
}

std::shared_ptr<QzPlatformTimeConfiguration>
QzPlatformTimeConfiguration::MakeTimeConfiguration(std::unique_ptr<ITimeConfiguration> backend)
{
    // The reference is taken before the backend is moved into the new object, so all reads happen
    // first; the backend must not be null.
    auto& host = *backend;
    auto ntpServers = ReadOr(std::vector<std::string>{}, [&] { return host.GetNTPServers(); });
    auto timezone = ReadOr(std::string{}, [&] { return host.GetTimezone(); });
    auto zones = ReadOr(std::vector<std::string>{}, [&] { return host.GetTimezones(); });
    bool const ntpEnabled = ReadOr(false, [&] { return host.IsNTPEnabled(); });
    ptime const notADateTime(boost::posix_time::not_a_date_time);
    ptime const utc = ReadOr(notADateTime, [&] { return host.GetUTCDateTime(); });
    ptime const local = ReadOr(notADateTime, [&] { return host.GetLocalDateTime(); });
    time_duration const upTime = ReadOr(time_duration(0, 0, 0), [&] { return host.GetUpTime(); });
    // DST is not read from the backend: every object made here starts with DST off.
    return std::make_shared<QzPlatformTimeConfiguration>(ntpServers, timezone, zones, ntpEnabled, false, utc, local,
                                                         upTime, std::move(backend));
}

QzPlatformTimeConfiguration::QzPlatformTimeConfiguration(
    std::vector<std::string> const& ntpServers, std::string const& timezone,
    std::vector<std::string> const& supportedTimezones, bool ntpEnabled, bool dstEnabled, ptime const& utcDateTime,
    ptime const& localDateTime, time_duration const& upTime, std::unique_ptr<ITimeConfiguration> backend)
    : impl_(std::make_unique<Impl>(*this, ntpServers, timezone, supportedTimezones, ntpEnabled, dstEnabled,
                                   utcDateTime, localDateTime, upTime, std::move(backend)))
{
}

QzPlatformTimeConfiguration::QzPlatformTimeConfiguration(
    std::vector<std::string> const& ntpServers, std::string const& timezone,
    std::vector<std::string> const& supportedTimezones, bool ntpEnabled, bool dstEnabled, ptime const& utcDateTime,
    ptime const& localDateTime, time_duration const& upTime)
    : QzPlatformTimeConfiguration(ntpServers, timezone, supportedTimezones, ntpEnabled, dstEnabled, utcDateTime,
                                  localDateTime, upTime,
                                  std::make_unique<PlatformConfiguration::TimeConfiguration>())
{
}

QzPlatformTimeConfiguration::~QzPlatformTimeConfiguration() = default;

void QzPlatformTimeConfiguration::Refresh() { impl_->Refresh(); }

std::string QzPlatformTimeConfiguration::UpTimeString() const
{
    // Boost's simple form, for example 1 hour 2 minutes 3 seconds gives "01:02:03".
    return boost::posix_time::to_simple_string(impl_->upTime.Value());
}

std::string QzPlatformTimeConfiguration::UtcDateTimeString() const
{
    // ISO extended form "YYYY-MM-DDTHH:MM:SS"; a not_a_date_time value gives Boost's special-value
    // text instead.
    return boost::posix_time::to_iso_extended_string(impl_->utcDateTime.Value());
}

std::vector<std::string> QzPlatformTimeConfiguration::NtpServers() const { return impl_->ntpServers.Value(); }
time_duration QzPlatformTimeConfiguration::Uptime() const { return impl_->upTime.Value(); }
ptime QzPlatformTimeConfiguration::UtcDateTime() const { return impl_->utcDateTime.Value(); }
ptime QzPlatformTimeConfiguration::LocalDateTime() const { return impl_->localDateTime.Value(); }
std::string QzPlatformTimeConfiguration::Timezone() const { return impl_->timezone.Value(); }
bool QzPlatformTimeConfiguration::NtpEnabled() const { return impl_->ntpEnabled.Value(); }
bool QzPlatformTimeConfiguration::DstEnabled() const { return impl_->dstEnabled.Value(); }

std::vector<std::string> QzPlatformTimeConfiguration::SupportedTimezones() const
{
    return impl_->supportedTimezones.Value();
}

void QzPlatformTimeConfiguration::SetNtpServers(std::vector<std::string> const& servers)
{
    impl_->ntpServers.SetValue(servers);
}

void QzPlatformTimeConfiguration::SetUtcDateTime(ptime const& dateTime) { impl_->utcDateTime.SetValue(dateTime); }
void QzPlatformTimeConfiguration::SetTimezone(std::string const& timezone) { impl_->timezone.SetValue(timezone); }
void QzPlatformTimeConfiguration::SetNtpEnabled(bool enabled) { impl_->ntpEnabled.SetValue(enabled); }
void QzPlatformTimeConfiguration::SetDstEnabled(bool enabled) { impl_->dstEnabled.SetValue(enabled); }

// Stages the defaults (no NTP servers, DST off, NTP off, zone "UTC") and commits them at once, so
// the result of the reset reaches the backend in the same call.
void QzPlatformTimeConfiguration::Reset()
{
    impl_->ntpServers.SetValue({});
    impl_->dstEnabled.SetValue(false);
    impl_->ntpEnabled.SetValue(false);
    impl_->timezone.SetValue("UTC");
    CommitChangesEx();
}

void QzPlatformTimeConfiguration::CommitChanges() { CommitChangesEx(); }

CommitResult QzPlatformTimeConfiguration::CommitChangesEx()
{
    // Sends, in this order, the NTP servers, the NTP flag, the timezone and the UTC date and time.
    // A failure of one does not stop the ones after it.
    auto& backend = *impl_->backend;
    Outcome outcome;
    outcome.Apply("ntpServers", "ITimeConfiguration::SetNTPServers", impl_->ntpServers,
                  ListText(impl_->ntpServers.Value()),
                  [&](std::vector<std::string> const& servers) { return backend.SetNTPServers(servers); });
    outcome.Apply("ntpEnabled", "ITimeConfiguration::SetNTPEnabled", impl_->ntpEnabled,
                  impl_->ntpEnabled.Value() ? "1" : "0", [&](bool enabled) { return backend.SetNTPEnabled(enabled); });
    outcome.Apply("timezone", "ITimeConfiguration::SetTimezone", impl_->timezone, impl_->timezone.Value(),
                  [&](std::string const& zone) { return backend.SetTimezone(zone); });
    outcome.Apply("utcDateTime", "ITimeConfiguration::SetUTCDateTime", impl_->utcDateTime,
                  DateTimeText(impl_->utcDateTime.Value()),
                  [&](ptime const& dateTime) { return backend.SetUTCDateTime(dateTime); });
    // Raised at most once per commit, however many setters asked for it.
    if (outcome.rebootRequired)
        RebootRequired();
    // Runs after the setters, so the stored UTC and local times are replaced by freshly read
    // clocks whether or not a staged UTC time was applied, and Refreshed fires before the result
    // is returned.
    impl_->Refresh();
    return outcome.Finish();
}

void QzPlatformTimeConfiguration::RollbackChanges()
{
    impl_->ntpServers.RollbackChanges();
    impl_->dstEnabled.RollbackChanges();
    impl_->ntpEnabled.RollbackChanges();
    impl_->timezone.RollbackChanges();
    impl_->utcDateTime.RollbackChanges();
    impl_->localDateTime.RollbackChanges();
}

bool QzPlatformTimeConfiguration::HasChanges() const
{
    return impl_->ntpServers.HasChanges() || impl_->dstEnabled.HasChanges() || impl_->ntpEnabled.HasChanges() ||
           impl_->timezone.HasChanges() || impl_->utcDateTime.HasChanges() || impl_->localDateTime.HasChanges();
}

std::shared_ptr<IPlatformTimeConfiguration> DefaultPlatformTimeConfiguration()
{
    // The cast yields null both when nothing is registered under the id and when the registered
    // object is of another type; both cases throw below.
    auto configuration = std::dynamic_pointer_cast<QzPlatformTimeConfiguration>(
        QzPlatform::Instance().GetConfigurationType(QzPlatformTimeConfiguration::Id()));
    if (!configuration)
        throw QzPlatformConfigurationException("Could not locate type in QzPlatform");
    return configuration;
}

} // namespace Halvoran::Application::Core
