// QzPlatform: the SDK family's one process-wide platform object.
//
// Every subsystem reaches it through QzPlatform::Instance(), mostly for the
// log (Log()) and the default working directories. Initialise builds the log
// and registers the host's configurations; the platform then keeps them by
// id, refreshes and resets them, and runs the host's reboot and power-off
// commands (PlatformCommands.h).
//
// Thread safety: Instance() is safe from any thread; the log reference is
// read and published atomically; the registry has a reader/writer lock.
// Initialise and SetFactoryResetter run before other threads use the object.
// Refreshed, and a RebootRequired raised by a configuration during a reset,
// reach their handlers under the registry's reader lock: such handlers must
// not register configurations. The platform starts no threads.
#pragma once

#include <halvoran/application/core/FactoryResetter.h>
#include <halvoran/application/core/ILog.h>
#include <halvoran/application/core/IPlatform.h>
#include <halvoran/application/core/IRefreshable.h>
#include <halvoran/application/core/IRequiresReboot.h>
#include <halvoran/application/core/QzPlatformConfigurationException.h>
#include <halvoran/application/core/QzPlatformDiskInfo.h>
#include <halvoran/application/core/QzPlatformDiskStream.h>
#include <halvoran/application/core/QzPlatformFileStream.h>
#include <halvoran/application/core/QzPlatformLogConfiguration.h>
#include <halvoran/application/core/QzPlatformStartup.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {

class QzPlatform : public IRequiresReboot, public IRefreshable, public IPlatform {
public:
    class Impl;

    // GetState() values; StateNotStarted until Initialise has finished.
    static constexpr std::int32_t StateNotStarted = -1;
    static constexpr std::int32_t StateRunning = 0;
    static constexpr std::int32_t StateResetting = 1;
    static constexpr std::int32_t StateRebooting = 2;
    static constexpr std::int32_t StateShuttingDown = 3;

    // Built on the first call, destroyed at process exit.
    static QzPlatform& Instance();

    QzPlatform(QzPlatform const&) = delete;
    QzPlatform& operator=(QzPlatform const&) = delete;
    ~QzPlatform() override;

    // Start-up over the host: Initialise(log, path, DefaultPlatformStartup()).
    // Defined by the host configuration library (nvrlink_host), which owns
    // the "time", "system" and "network" configurations.
    void Initialise(std::shared_ptr<QzPlatformLogConfiguration> logConfiguration, std::string const& configPath);
    // Start-up: without log settings, "./Logs" is created and default ones
    // are built there (debug, console, 10 files of 10,485,760 bytes); the log
    // is built and published; an empty path means "./Config" (created), any
    // other path is kept as given; each configuration is built and
    // registered in order; the certificate directories are created (a
    // failure is a warning record). Other failures propagate with the work
    // done so far left in place.
    void Initialise(std::shared_ptr<QzPlatformLogConfiguration> logConfiguration, std::string const& configPath,
                    QzPlatformStartup startup);

    // The log service; throws std::runtime_error until the platform has
    // been initialised.
    std::shared_ptr<ILog> Log() const;
    std::int32_t GetState() const;

    // The configuration directory; std::runtime_error before Initialise.
    std::string CurrentConfigPath() const override;
    // The resetter's ids that support a partial reset, then every
    // configuration id in ascending order.
    std::vector<std::string> SupportedFactoryResetIds() const override;
    bool SupportsFactoryReset(std::string const& id) const override;
    bool SupportsPartialReset(std::string const& id) const override;
    // Raises PartialResetting, resets the requested services (those that
    // allow it) and configurations, then runs the reboot command. Failed
    // steps are logged and returned.
    std::vector<ResetFailure> PartialReset(std::vector<std::string> ids) override;
    // Raises FactoryResetting, resets every service and configuration, then
    // runs the reboot command. Failed steps are logged and returned.
    std::vector<ResetFailure> FactoryReset() override;
    // Raise ShuttingDown / Rebooting, then run the host command.
    void Shutdown() override;
    void Reboot() override;
    // Refreshes every configuration (ignoring their failures), then raises
    // Refreshed.
    void Refresh() override;
    // Commits the configuration's pending changes, registers it and forwards
    // its RebootRequired. An id used twice throws
    // QzPlatformConfigurationException "ID already used to register another
    // object".
    void AddConfigurationType(std::shared_ptr<QzPlatformBaseConfiguration> configuration,
                              std::string const& id) override;
    bool SupportsConfigurationType(std::string const& id) const override;
    // QzPlatformConfigurationException "Could not locate type in QzPlatform"
    // for an id nothing registered.
    std::shared_ptr<QzPlatformBaseConfiguration> GetConfigurationType(std::string const& id) override;

    // The MAC address of the first interface of the "network" configuration.
    // Defined by the host configuration library.
    std::string GetSystemID();
    // Installs or replaces the registry of factory-resettable services.
    void SetFactoryResetter(std::shared_ptr<FactoryResetter> resetter);

    std::shared_ptr<QzPlatformDiskInfo> GetDiskInfo(std::string const& devicePath);
    std::shared_ptr<QzPlatformDiskStream> CreateDiskStream(std::string const& devicePath, IO::AccessMode accessMode,
                                                           int alignment);
    std::shared_ptr<QzPlatformFileStream> CreateFileStream(std::string const& path, IO::CreateMode createMode,
                                                           IO::AccessMode accessMode);
    // Storage through file and block-device streams: 1.
    std::int32_t SupportedStorageTypes() const;

    // Default directories relative to the working directory. Each call
    // creates the directory (with its parents) when nothing exists at the
    // path; something that exists, even a file, is left as it is. Only
    // DefaultTempPath hides a failure, by returning an empty text; the others
    // throw the filesystem error.
    static std::string DefaultTempPath();
    static std::string DefaultDumpPath();
    static std::string DefaultLogPath();
    static std::string DefaultConfigPath();
    static std::string DefaultSecurityPath();

protected:
    // Instance() is the process's platform; a separate object serves tests
    // and hosts that need one of their own.
    QzPlatform();

private:
    std::unique_ptr<Impl> impl_;
};

// QzPlatform::Instance().Log().
std::shared_ptr<ILog> DefaultLog();

} // namespace Halvoran::Application::Core
