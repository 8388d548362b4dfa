/*
 * Gives read-only system identity values and an SSH switch that can be staged and sent to an
 * ISystemConfiguration backend. MakeSystemConfiguration reads each value from the backend once. A
 * read that throws falls back to an empty string or false. It then builds the object, which takes
 * ownership of the backend. EnableSsh only stages the flag; CommitChanges or CommitChangesEx sends
 * it through SetSSHEnabled, records a per-setting result, raises RebootRequired when the backend
 * asks for one and always signals Refreshed. Reset stages SSH on and commits it.
 */
#include "halvoran/application/core/QzPlatformSystemConfiguration.h"

#include "halvoran/application/core/CommitResult.h"
#include "halvoran/application/core/QzParam.h"
#include "halvoran/platformconfiguration/SystemConfiguration.h"

#include <exception>
#include <utility>

namespace Halvoran::Application::Core {

namespace {

using PlatformConfiguration::ISystemConfiguration;

// Returns read() or, when it throws anything derived from std::exception, the fallback; other
// exception types propagate.
template <typename T, typename Read>
T ReadOr(T fallback, Read read)
{
    try {
        return read();
    } catch (std::exception const&) {
        return fallback;
    }
}

} // namespace

// The four identity strings are const because nothing changes them after construction; only
// sshEnabled takes part in staging and commits.
class QzPlatformSystemConfiguration::Impl {
public:
    Impl(std::string const& ciBuildRef, std::string const& firmwareVersion, std::string const& nvrVersion,
         std::string const& serialNumber, bool sshEnabled, std::unique_ptr<ISystemConfiguration> backend,
         QzPlatformSystemConfiguration& owner)
        : ciBuildRef(ciBuildRef), firmwareVersion(firmwareVersion), nvrVersion(nvrVersion),
          serialNumber(serialNumber), sshEnabled(sshEnabled), backend(std::move(backend)), owner(owner)
    {
    }

    std::string const ciBuildRef;
    std::string const firmwareVersion;
    std::string const nvrVersion;
    std::string const serialNumber;
    QzParam<bool> sshEnabled;
    std::unique_ptr<ISystemConfiguration> backend;
    QzPlatformSystemConfiguration& owner;
};

std::string const& QzPlatformSystemConfiguration::Id()
{
    // A function-local static, built once on first call; the same reference is returned every time
    // and serves as this configuration's key.
    static std::string const id = "system";
    return id;
}

std::shared_ptr<QzPlatformSystemConfiguration> QzPlatformSystemConfiguration::MakeSystemConfiguration()
{
    return MakeSystemConfiguration(std::make_unique<PlatformConfiguration::SystemConfiguration>());
}

std::shared_ptr<QzPlatformSystemConfiguration>
QzPlatformSystemConfiguration::MakeSystemConfiguration(std::unique_ptr<ISystemConfiguration> backend)
{
    // The reference is taken before the backend is moved into the new object, so every read below
    // happens first; the backend must not be null.
    auto& host = *backend;
    auto ciBuildRef = ReadOr(std::string{}, [&] { return host.GetCiBuildRef(); });
    auto firmwareVersion = ReadOr(std::string{}, [&] { return host.GetFirmwareVersion(); });
    auto nvrVersion = ReadOr(std::string{}, [&] { return host.GetNvrVersion(); });
    auto serialNumber = ReadOr(std::string{}, [&] { return host.GetSerialNumber(); });
    // If IsSSHEnabled throws, the object starts with SSH reported as off.
    bool const sshEnabled = ReadOr(false, [&] { return host.IsSSHEnabled(); });
    return std::make_shared<QzPlatformSystemConfiguration>(ciBuildRef, firmwareVersion, nvrVersion, serialNumber,
                                                           sshEnabled, std::move(backend));
}

QzPlatformSystemConfiguration::QzPlatformSystemConfiguration(std::string const& ciBuildRef,
                                                             std::string const& firmwareVersion,
                                                             std::string const& nvrVersion,
                                                             std::string const& serialNumber, bool sshEnabled,
                                                             std::unique_ptr<ISystemConfiguration> backend)
    : impl_(std::make_unique<Impl>(ciBuildRef, firmwareVersion, nvrVersion, serialNumber, sshEnabled,
                                   std::move(backend), *this))
{
}

// Same as the constructor above, but with a default SystemConfiguration backend.
QzPlatformSystemConfiguration::QzPlatformSystemConfiguration(std::string const& ciBuildRef,
                                                             std::string const& firmwareVersion,
                                                             std::string const& nvrVersion,
                                                             std::string const& serialNumber, bool sshEnabled)
    : QzPlatformSystemConfiguration(ciBuildRef, firmwareVersion, nvrVersion, serialNumber, sshEnabled,
                                    std::make_unique<PlatformConfiguration::SystemConfiguration>())
{
}

QzPlatformSystemConfiguration::~QzPlatformSystemConfiguration() = default;

// Does not reread anything from the backend; identity strings stay as read at creation, and only
// the Refreshed signal is raised.
void QzPlatformSystemConfiguration::Refresh() { Refreshed(); }

std::string const& QzPlatformSystemConfiguration::CiBuildRef() const { return impl_->ciBuildRef; }
std::string const& QzPlatformSystemConfiguration::FirmwareVersion() const { return impl_->firmwareVersion; }
std::string const& QzPlatformSystemConfiguration::NvrVersion() const { return impl_->nvrVersion; }
std::string const& QzPlatformSystemConfiguration::SerialNumber() const { return impl_->serialNumber; }
bool QzPlatformSystemConfiguration::IsSshEnabled() const { return impl_->sshEnabled.Value(); }
void QzPlatformSystemConfiguration::EnableSsh(bool enabled) { impl_->sshEnabled.SetValue(enabled); }

void QzPlatformSystemConfiguration::Reset()
{
    impl_->sshEnabled.SetValue(true);
    CommitChangesEx();
}

void QzPlatformSystemConfiguration::CommitChanges() { CommitChangesEx(); }

CommitResult QzPlatformSystemConfiguration::CommitChangesEx()
{
    // With nothing staged, the result is Success with an empty results list.
    CommitResult result{CommitStatus::Success, {}};
    if (impl_->sshEnabled.HasChanges()) {
        bool const enabled = impl_->sshEnabled.Value();
        char const* const call = "ISystemConfiguration::SetSSHEnabled";
        // Text form of the value used in the success or failure message.
        char const* const printed = enabled ? "1" : "0";
        bool rebootRequired = false;
        try {
            // The backend's return value says whether a reboot is needed. The parameter is
            // committed only after this call returns, so a value the backend rejects stays staged
            // for a retry or a rollback.
            rebootRequired = impl_->backend->SetSSHEnabled(enabled);
            result.results.push_back(
                {"sshEnabled", SettingResultCodes::Success, MakeSuccessfulSettingMessage(call, printed)});
            impl_->sshEnabled.CommitChanges();
        } catch (std::exception const& e) {
            result.results.push_back(
                {"sshEnabled", SettingResultCodes::Failure, MakeFailedSettingMessage(call, printed, e.what())});
            // With a single setting, one failure means every attempted setting failed, hence
            // AllFailed rather than a partial status.
            result.status = CommitStatus::AllFailed;
        }
        // Checked outside the try: rebootRequired can only be true if SetSSHEnabled returned
        // normally.
        if (rebootRequired)
            RebootRequired();
    }
    // Signals Refreshed whether or not anything was staged and whether or not the backend call
    // succeeded.
    Refreshed();
    return result;
}

void QzPlatformSystemConfiguration::RollbackChanges() { impl_->sshEnabled.RollbackChanges(); }

// SSH is the only setting that can be staged here, so it alone decides this answer.
bool QzPlatformSystemConfiguration::HasChanges() const { return impl_->sshEnabled.HasChanges(); }

} // namespace Halvoran::Application::Core
