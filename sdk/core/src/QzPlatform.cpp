/*
 * The process-wide platform object. Initialise must run first: it installs the log that Log(),
 * Record and DefaultLog use, the configuration path, the configuration types and the certificate
 * store, and only then reports StateRunning. Configurations live in a registry keyed by id under a
 * shared mutex. Full and partial factory resets go through the optional factory resetter and then
 * the registry, collect every failure instead of stopping, and end in a reboot. Shutdown, Reboot
 * and both resets raise their signal first, then store the new state, then run the platform
 * command.
 */
#include "halvoran/application/core/QzPlatform.h"

#include "QzPlatformImpl.h"

#include "halvoran/application/core/Filesystem.h"
#include "halvoran/application/core/IEncryptedFileManager.h"
#include "halvoran/application/core/Log.h"
#include "halvoran/application/core/PlatformCommands.h"
#include "halvoran/application/core/ssl/CertificateStore.h"

#include <boost/thread/lock_types.hpp>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace Halvoran::Application::Core {

namespace {

// Creates the directory when nothing at all exists at the path; a path whose
// status cannot be taken counts as absent.
std::string EnsureDirectory(std::string path)
{
    std::error_code ec;
    auto const status = std::filesystem::status(path, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found)
        std::filesystem::create_directories(path);
    return path;
}

std::string FailureText(std::string const& id, std::string const& reason)
{
    return "Error doing factory reset on " + id + " Error: " + reason;
}

using ReadLock = boost::shared_lock<boost::shared_mutex>;
using WriteLock = std::unique_lock<boost::shared_mutex>;

} // namespace

void QzPlatform::Impl::Record(std::string const& text, QzLogSeverity severity) const
{
    auto const log = owner.Log();
    // Lower numeric values are lower severities, so the text is written only at or above the log's
    // current level.
    if (log->GetMaxSeverity() <= severity)
        log->Write(text, severity);
}

bool QzPlatform::Impl::SupportsPartialReset(std::string const& id) const
{
    // For ids the resetter knows, its answer wins; any other id supports a partial reset only when
    // it is a registered configuration.
    if (factoryResetter && factoryResetter->HasRegisteredId(id))
        return factoryResetter->RegisteredIdSupportsPartialReset(id);
    ReadLock lock(registryMutex);
    return registry.contains(id);
}

std::vector<ResetFailure> QzPlatform::Impl::PerformReset()
{
    std::vector<ResetFailure> failures;
    auto const fail = [&](std::string const& id, std::string const& reason) {
        // QZLS_SYSLOG maps to the level the log sends to the system log, so each failure also
        // reaches syslog.
        Record(FailureText(id, reason), QZLS_SYSLOG);
        failures.push_back({id, reason});
    };
    if (factoryResetter) {
        for (auto const& result : factoryResetter->Reset())
            if (result.error.value() != 0)
                fail(result.id, result.error.message());
    }
    ReadLock lock(registryMutex);
    // The shared lock is held while each configuration resets; one that throws is recorded and the
    // rest still run.
    for (auto const& [id, configuration] : registry) {
        try {
            configuration->Reset();
        } catch (std::exception const& e) {
            fail(id, e.what());
        }
    }
    return failures;
}

std::vector<ResetFailure> QzPlatform::Impl::PerformPartialReset(std::vector<std::string> const& ids)
{
    std::vector<std::string> filtered;
    // Only supported ids are kept for the resetter; the registry pass below walks the requested
    // ids and skips any it lacks.
    for (auto const& id : ids)
        if (SupportsPartialReset(id))
            filtered.push_back(id);

    std::string text = "Performing Partial Reset On The Following Configs: ";
    // Lists every requested id, supported or not: {"a", "b"} gives "...: a, b".
    for (std::size_t i = 0; i < ids.size(); ++i)
        text += (i == 0 ? "" : ", ") + ids[i];
    Record(text, QZLS_INFO);

    std::vector<ResetFailure> failures;
    auto const fail = [&](std::string const& id, std::string const& reason) {
        Record(FailureText(id, reason), QZLS_SYSLOG);
        failures.push_back({id, reason});
    };
    if (factoryResetter) {
        // Configuration ids are reset below; handing them to the resetter
        // too would report a failure for each of them.
        std::erase_if(filtered, [this](std::string const& id) { return !factoryResetter->HasRegisteredId(id); });
        for (auto const& result : factoryResetter->Reset(filtered))
            if (result.error.value() != 0)
                fail(result.id, result.error.message());
    }
    ReadLock lock(registryMutex);
    for (auto const& id : ids) {
        auto const found = registry.find(id);
        if (found == registry.end())
            continue;
        try {
            found->second->Reset();
        } catch (std::exception const& e) {
            fail(id, e.what());
        }
    }
    return failures;
}

// Impl keeps a reference back to this object, used to reach Log().
QzPlatform::QzPlatform() : impl_(std::make_unique<Impl>(*this)) {}

QzPlatform::~QzPlatform() = default;

QzPlatform& QzPlatform::Instance()
{
    // Constructed on first use; every caller shares this instance.
    static QzPlatform instance;
    return instance;
}

void QzPlatform::Initialise(std::shared_ptr<QzPlatformLogConfiguration> logConfiguration,
                            std::string const& configPath, QzPlatformStartup startup)
{
    if (!logConfiguration) {
        // Relative to the working directory and created when absent.
        std::string const location = EnsureDirectory("./Logs");
        logConfiguration = std::make_shared<QzPlatformLogConfiguration>(
            location, QZLS_DEBUG, true, 10, 10485760, DefaultEncryptedFileManager(), std::make_shared<Filesystem>());
    }

    // startup.makeLog replaces the default Core::Log when set.
    std::shared_ptr<ILog> log = startup.makeLog ? startup.makeLog(logConfiguration)
                                                : std::make_shared<Core::Log>(logConfiguration);
    // Stored before any step below can log.
    impl_->log.store(log);

    // An empty configPath falls back to ./Config.
    impl_->configPath = configPath.empty() ? EnsureDirectory("./Config") : configPath;

    // A duplicate id throws out of Initialise, which then never reaches StateRunning.
    for (auto const& configuration : startup.configurations)
        AddConfigurationType(configuration.make(), configuration.id);

    try {
        // Only std::runtime_error from the store is caught, logged as a warning and otherwise
        // ignored; any other exception leaves Initialise.
        if (startup.initialiseCertificateStore)
            startup.initialiseCertificateStore();
        else
            Ssl::InitialiseLocalCertificateStore();
    } catch (std::runtime_error const& e) {
        if (log->GetMaxSeverity() <= QZLS_WARN)
            log->Write(e.what(), QZLS_WARN);
    }

    // Set last, so StateRunning means every step above finished.
    impl_->state.store(StateRunning, std::memory_order_relaxed);
}

std::shared_ptr<ILog> QzPlatform::Log() const
{
    auto log = impl_->log.load();
    // Throws until Initialise has stored a log.
    if (!log)
        throw std::runtime_error(
            "Log is uninitialised. Please initialise with a call to QzPlatform::Instance().Initialise()");
    return log;
}

std::int32_t QzPlatform::GetState() const
{
    return impl_->state.load(std::memory_order_relaxed);
}

std::string QzPlatform::CurrentConfigPath() const
{
    // Empty until Initialise sets it.
    if (impl_->configPath.empty())
        throw std::runtime_error("Log is uninitialised. Please initialise with InitialiseConfigPath call");
    return impl_->configPath;
}

std::vector<std::string> QzPlatform::SupportedFactoryResetIds() const
{
    std::vector<std::string> ids;
    if (impl_->factoryResetter) {
        // Resetter ids are listed only when they support a partial reset, followed by every
        // registry id, so an id in both may appear twice.
        for (auto const& id : impl_->factoryResetter->GetRegisteredIds())
            if (SupportsPartialReset(id))
                ids.push_back(id);
    }
    ReadLock lock(impl_->registryMutex);
    for (auto const& entry : impl_->registry)
        ids.push_back(entry.first);
    return ids;
}

bool QzPlatform::SupportsFactoryReset(std::string const& id) const
{
    // Any id the resetter knows counts, whatever its partial-reset support.
    if (impl_->factoryResetter && impl_->factoryResetter->HasRegisteredId(id))
        return true;
    return SupportsConfigurationType(id);
}

bool QzPlatform::SupportsPartialReset(std::string const& id) const
{
    return impl_->SupportsPartialReset(id);
}

std::vector<ResetFailure> QzPlatform::PartialReset(std::vector<std::string> ids)
{
    // PartialResetting fires before the state changes. The failures are returned only if
    // Core::Reboot comes back, and its status is dropped.
    PartialResetting(ids);
    impl_->state.store(StateResetting, std::memory_order_relaxed);
    auto failures = impl_->PerformPartialReset(ids);
    impl_->state.store(StateRebooting, std::memory_order_relaxed);
    Core::Reboot();
    return failures;
}

std::vector<ResetFailure> QzPlatform::FactoryReset()
{
    FactoryResetting();
    impl_->state.store(StateResetting, std::memory_order_relaxed);
    auto failures = impl_->PerformReset();
    impl_->state.store(StateRebooting, std::memory_order_relaxed);
    Core::Reboot();
    return failures;
}

void QzPlatform::Shutdown()
{
    ShuttingDown();
    // ShuttingDown fires before the state change and the power-off command.
    impl_->state.store(StateShuttingDown, std::memory_order_relaxed);
    Core::PowerOff();
}

void QzPlatform::Reboot()
{
    Rebooting();
    impl_->state.store(StateRebooting, std::memory_order_relaxed);
    Core::Reboot();
}

void QzPlatform::Refresh()
{
    // The lock lasts to the end of the function, so it is still held while Refreshed() runs.
    ReadLock lock(impl_->registryMutex);
    for (auto const& entry : impl_->registry) {
        try {
            entry.second->Refresh();
        } catch (...) {
            // One configuration's failure must not keep the others stale.
        }
    }
    Refreshed();
}

void QzPlatform::AddConfigurationType(std::shared_ptr<QzPlatformBaseConfiguration> configuration,
                                      std::string const& id)
{
    // Changes are committed before the duplicate check, so a rejected configuration has still
    // committed.
    configuration->CommitChanges();
    WriteLock lock(impl_->registryMutex);
    if (!impl_->registry.emplace(id, configuration).second)
        throw QzPlatformConfigurationException("ID already used to register another object");
    // Connecting calls nothing, so it may happen under the lock.
    impl_->rebootForwarding.emplace_back(configuration->RebootRequired.connect([this] { RebootRequired(); }));
}

bool QzPlatform::SupportsConfigurationType(std::string const& id) const
{
    ReadLock lock(impl_->registryMutex);
    return impl_->registry.contains(id);
}

std::shared_ptr<QzPlatformBaseConfiguration> QzPlatform::GetConfigurationType(std::string const& id)
{
    ReadLock lock(impl_->registryMutex);
    auto const found = impl_->registry.find(id);
    if (found == impl_->registry.end())
        throw QzPlatformConfigurationException("Could not locate type in QzPlatform");
    return found->second;
}

void QzPlatform::SetFactoryResetter(std::shared_ptr<FactoryResetter> resetter)
{
    impl_->factoryResetter = std::move(resetter);
}

std::shared_ptr<QzPlatformDiskInfo> QzPlatform::GetDiskInfo(std::string const& devicePath)
{
    return std::make_shared<QzPlatformDiskInfo>(devicePath);
}

std::shared_ptr<QzPlatformDiskStream> QzPlatform::CreateDiskStream(std::string const& devicePath,
                                                                   IO::AccessMode accessMode, int alignment)
{
    return std::make_shared<QzPlatformDiskStream>(devicePath, accessMode, alignment);
}

std::shared_ptr<QzPlatformFileStream> QzPlatform::CreateFileStream(std::string const& path, IO::CreateMode createMode,
                                                                   IO::AccessMode accessMode)
{
    return std::make_shared<QzPlatformFileStream>(path, createMode, accessMode);
}

std::int32_t QzPlatform::SupportedStorageTypes() const
{
    return 1;
}

std::string QzPlatform::DefaultTempPath()
{
    try {
        // Unlike the other default paths, a failure here gives an empty string instead of an
        // exception.
        return EnsureDirectory("./Temp");
    } catch (std::exception const&) {
        return {};
    }
}

std::string QzPlatform::DefaultDumpPath()
{
    return EnsureDirectory("./Crash");
}

std::string QzPlatform::DefaultLogPath()
{
    return EnsureDirectory("./Logs");
}

std::string QzPlatform::DefaultConfigPath()
{
    return EnsureDirectory("./Config");
}

std::string QzPlatform::DefaultSecurityPath()
{
    return EnsureDirectory("./Config/Security");
}

std::shared_ptr<ILog> DefaultLog()
{
    // Throws when the platform has not been initialised.
    return QzPlatform::Instance().Log();
}

} // namespace Halvoran::Application::Core
