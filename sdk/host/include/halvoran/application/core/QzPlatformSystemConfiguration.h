// QzPlatformSystemConfiguration: the "system" configuration of the host: build
// reference, firmware and NVR versions, serial number, and whether SSH is
// enabled, read once from the host's system backend when made (a read that
// fails keeps an empty text, or SSH off).
//
// Only the SSH flag changes: CommitChangesEx applies it through the backend
// with one result "sshEnabled", raises RebootRequired when the backend asks
// for it and Refreshed in every case. The flag has its own reader/writer
// lock; none is held across the backend call or the notifications.
#pragma once

#include <halvoran/application/core/IPlatformSystemConfiguration.h>
#include <halvoran/application/core/QzPlatformBaseConfiguration.h>
#include <halvoran/platformconfiguration/ISystemConfiguration.h>

#include <memory>
#include <string>

namespace Halvoran::Application::Core {

class QzPlatformSystemConfiguration : public QzPlatformBaseConfiguration, public IPlatformSystemConfiguration {
public:
    // "system"
    static std::string const& Id();

    // Reads the host through a new PlatformConfiguration::SystemConfiguration.
    static std::shared_ptr<QzPlatformSystemConfiguration> MakeSystemConfiguration();
    // Reads the host through `backend`, which the configuration keeps.
    static std::shared_ptr<QzPlatformSystemConfiguration>
    MakeSystemConfiguration(std::unique_ptr<PlatformConfiguration::ISystemConfiguration> backend);

    QzPlatformSystemConfiguration(std::string const& ciBuildRef, std::string const& firmwareVersion,
                                  std::string const& nvrVersion, std::string const& serialNumber, bool sshEnabled,
                                  std::unique_ptr<PlatformConfiguration::ISystemConfiguration> backend);
    // Over a new PlatformConfiguration::SystemConfiguration.
    QzPlatformSystemConfiguration(std::string const& ciBuildRef, std::string const& firmwareVersion,
                                  std::string const& nvrVersion, std::string const& serialNumber, bool sshEnabled);
    QzPlatformSystemConfiguration(QzPlatformSystemConfiguration const&) = delete;
    QzPlatformSystemConfiguration& operator=(QzPlatformSystemConfiguration const&) = delete;
    ~QzPlatformSystemConfiguration() override;

    // Raises Refreshed; nothing is read again.
    void Refresh() override;

    std::string const& CiBuildRef() const override;
    std::string const& FirmwareVersion() const override;
    std::string const& NvrVersion() const override;
    std::string const& SerialNumber() const override;
    bool IsSshEnabled() const override;
    void EnableSsh(bool enabled) override;

    // Factory default: SSH on, then a commit whose failure is not reported.
    void Reset() override;
    void CommitChanges() override;
    CommitResult CommitChangesEx() override;
    void RollbackChanges() override;
    bool HasChanges() const override;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Halvoran::Application::Core
