/*
 * Checks the QzPlatform facade: start-up, configuration registration, refresh, reboot, shutdown,
 * factory and partial reset, resetter services and storage calls. FakeConfiguration counts
 * commits, refreshes and resets, can be told to fail each, and can log resets to a shared journal.
 * The fixture swaps the process-wide reboot and power-off commands for echoes into a file and
 * restores them afterwards. Startup supplies makers for "time", "system" and "network" that record
 * every object built in built_, a log maker that returns the fixture's RecordingLog, and a
 * counting certificate step. Each test builds a fresh TestPlatform and drives it through these
 * hooks.
 */
#include "halvoran/application/core/QzPlatform.h"

#include "halvoran/application/core/BaseFactoryResettable.h"
#include "halvoran/application/core/Filesystem.h"
#include "halvoran/application/core/IEncryptedFileManager.h"
#include "halvoran/application/core/PlatformCommands.h"
#include "halvoran/application/core/ssl/CertificateStore.h"

#include "RecordingLog.h"
#include "testing/TempDirTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {
namespace {

namespace fs = std::filesystem;
using store_testing::RecordingLog;

// A platform of the test's own, so that every test starts from an empty one.
class TestPlatform : public QzPlatform {
public:
    // Lets a test build its own platform object directly.
    TestPlatform() = default;
};

// A configuration that counts what the platform asks of it.
class FakeConfiguration : public QzPlatformBaseConfiguration {
public:
    // With no journal, Reset records nothing. The name labels journal entries.
    explicit FakeConfiguration(std::vector<std::string>* journal = nullptr, std::string name = {})
        : journal_(journal), name_(std::move(name))
    {
    }

    bool HasChanges() const override { return false; }
    void CommitChanges() override
    {
        // The count goes up before any throw, so a refused commit still shows as attempted.
        ++commits;
        if (failCommit)
            throw std::runtime_error("commit refused");
    }
    void RollbackChanges() override {}
    void Refresh() override
    {
        ++refreshes;
        if (failRefresh)
            throw std::runtime_error("refresh failed");
    }
    void Reset() override
    {
        // The journal entry is written before a possible throw, so the reset order shows even when
        // one fails.
        ++resets;
        if (journal_)
            journal_->push_back("reset " + name_);
        if (!resetFailure.empty())
            throw std::runtime_error(resetFailure);
    }

    int commits = 0;
    int refreshes = 0;
    int resets = 0;
    bool failCommit = false;
    bool failRefresh = false;
    std::string resetFailure;

private:
    std::vector<std::string>* journal_;
    std::string name_;
};

// Keeps settings files in plain text where they are asked for.
class PlainStore : public IEncryptedFileManager {
public:
    void Register(path const&) override {}
    void SetEncryptionKey(std::string const&) override {}
    void DecryptAllFiles() override {}
    void Write(path const& file, std::string const& text) override { Filesystem().VerifiedFileWrite(file, text); }
    std::string Read(path const& file) override { return Filesystem().ReadFileAsString(file); }
    EncryptionType GetEncryptionType() const override { return EncryptionType::None; }
};

class Service : public BaseFactoryResettable {
public:
    // partial sets whether the service takes part in partial resets. A default error code means
    // its reset succeeds.
    Service(std::string id, bool partial, boost::system::error_code result = {})
        : BaseFactoryResettable(std::move(id), partial), result_(result)
    {
    }
    boost::system::error_code OnFactoryReset() override
    {
        ++resets;
        // A non-zero code comes back from the platform as a failure whose reason is the code's
        // message.
        return result_;
    }
    int resets = 0;

private:
    boost::system::error_code result_;
};

// Runs each test in a temporary folder with the host commands replaced by
// ones that append their name to a file there.
class QzPlatformFacadeTest : public testing_support::TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // The command settings are process-wide, so they are saved here for TearDown to restore.
        savedCommands_ = GetPlatformCommandSettings();
        commandFile_ = (Dir() / "commands").string();
        // Each command appends one word to the file. The single quotes keep a path with spaces as
        // one argument.
        SetPlatformCommandSettings({"echo reboot >> '" + commandFile_ + "'",
                                    "echo shutdown >> '" + commandFile_ + "'"});
    }
    void TearDown() override
    {
        SetPlatformCommandSettings(savedCommands_);
        TempDirTest::TearDown();
    }

    // Returns an empty string when no command has run.
    std::string Commands() const { return fs::exists(commandFile_) ? ReadFile(commandFile_) : ""; }

    // Makers for "network", "system" and "time" that keep what they built.
    QzPlatformStartup Startup()
    {
        // Registration order is time, system, network. The tests expect the id list sorted and
        // resets to run as network, system, time.
        QzPlatformStartup startup;
        for (char const* id : {"time", "system", "network"}) {
            // Every call builds a new object, so a second Initialise adds a second entry under the
            // same id.
            startup.configurations.push_back({id, [this, id] {
                                                  auto made = std::make_shared<FakeConfiguration>(&journal_, id);
                                                  built_[id].push_back(made);
                                                  return made;
                                              }});
        }
        // Records the settings the platform passes in and hands back log_, so tests can read what
        // the platform logged.
        startup.makeLog = [this](std::shared_ptr<QzPlatformLogConfiguration> settings) {
            logSettings_ = settings;
            return log_;
        };
        startup.initialiseCertificateStore = [this] { ++certificateCalls_; };
        return startup;
    }

    std::shared_ptr<QzPlatformLogConfiguration> LogSettings()
    {
        return std::make_shared<QzPlatformLogConfiguration>("./MyLogs", QZLS_INFO, false, 2, 1000,
                                                            std::make_shared<PlainStore>(),
                                                            std::make_shared<Filesystem>());
    }

    // at() throws if fewer objects were built for that id.
    std::shared_ptr<FakeConfiguration> Built(char const* id, std::size_t index = 0)
    {
        return built_[id].at(index);
    }

    PlatformCommandSettings savedCommands_;
    std::string commandFile_;
    std::shared_ptr<RecordingLog> log_ = std::make_shared<RecordingLog>();
    std::shared_ptr<QzPlatformLogConfiguration> logSettings_;
    std::map<std::string, std::vector<std::shared_ptr<FakeConfiguration>>> built_;
    std::vector<std::string> journal_;
    int certificateCalls_ = 0;
};

TEST_F(QzPlatformFacadeTest, InitialiseWithDefaultsCreatesTheFolders)
{
    TestPlatform platform;
    EXPECT_EQ(platform.GetState(), QzPlatform::StateNotStarted);
    auto startup = Startup();
    // An empty maker means the real log service, which writes Logs/LogSettings.json.
    startup.makeLog = {}; // the real log service

    // Null settings and an empty path select the defaults: Logs and Config folders, "./Config" and
    // debug severity.
    platform.Initialise(nullptr, "", startup);

    EXPECT_TRUE(fs::is_directory("Logs"));
    EXPECT_TRUE(fs::is_directory("Config"));
    EXPECT_TRUE(fs::exists("Logs/LogSettings.json"));
    EXPECT_EQ(platform.CurrentConfigPath(), "./Config");
    EXPECT_EQ(platform.Log()->GetMaxSeverity(), QZLS_DEBUG);
    EXPECT_EQ(platform.SupportedFactoryResetIds(), (std::vector<std::string>{"network", "system", "time"}));
    for (char const* id : {"time", "system", "network"}) {
        SCOPED_TRACE(id);
        // Registering a configuration commits it once.
        EXPECT_EQ(Built(id)->commits, 1);
        EXPECT_EQ(platform.GetConfigurationType(id), Built(id));
    }
    EXPECT_EQ(certificateCalls_, 1);
    EXPECT_EQ(platform.GetState(), QzPlatform::StateRunning);
}

TEST_F(QzPlatformFacadeTest, InitialiseKeepsAGivenPathAsItIs)
{
    TestPlatform platform;
    auto const settings = LogSettings();
    // The given path is kept verbatim and never created, and the given settings reach the log
    // maker.
    platform.Initialise(settings, "./not/there", Startup());
    EXPECT_EQ(logSettings_, settings);
    EXPECT_EQ(platform.Log(), log_);
    EXPECT_EQ(platform.CurrentConfigPath(), "./not/there");
    EXPECT_FALSE(fs::exists("not"));
    EXPECT_FALSE(fs::exists("Config"));
    EXPECT_FALSE(fs::exists("Logs"));
}

TEST_F(QzPlatformFacadeTest, SecondInitialiseFailsOnTheFirstId)
{
    TestPlatform platform;
    platform.Initialise(LogSettings(), "first", Startup());

    auto secondLog = std::make_shared<RecordingLog>();
    auto startup = Startup();
    startup.makeLog = [&](auto) { return secondLog; };
    try {
        // Log and path are replaced before registration fails on "time", the first id.
        platform.Initialise(LogSettings(), "second", startup);
        FAIL() << "no exception";
    } catch (QzPlatformConfigurationException const& e) {
        EXPECT_STREQ(e.what(), "ID already used to register another object");
    }
    EXPECT_EQ(platform.Log(), secondLog);
    EXPECT_EQ(platform.CurrentConfigPath(), "second");
    ASSERT_EQ(built_["time"].size(), 2u);
    // The second "time" object was built and committed before being rejected. "system" and
    // "network" were never built, and the first registrations remain.
    EXPECT_EQ(Built("time", 1)->commits, 1);
    EXPECT_TRUE(built_["system"].size() == 1 && built_["network"].size() == 1);
    EXPECT_EQ(platform.GetConfigurationType("time"), Built("time", 0));
    EXPECT_EQ(platform.SupportedFactoryResetIds().size(), 3u);
}

TEST_F(QzPlatformFacadeTest, CertificateStoreFailureIsAWarning)
{
    TestPlatform platform;
    auto startup = Startup();
    // A failing certificate step is logged as a warning with the exception text, and start-up
    // still reaches Running.
    startup.initialiseCertificateStore = [] { throw std::runtime_error("no certificate folder"); };
    platform.Initialise(LogSettings(), "", startup);
    EXPECT_EQ(platform.GetState(), QzPlatform::StateRunning);
    auto const records = log_->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, QZLS_WARN);
    EXPECT_EQ(records[0].second, "no certificate folder");
}

TEST_F(QzPlatformFacadeTest, DefaultCertificateStepCreatesTheStoreFolders)
{
    auto const saved = Ssl::GetCertificateStoreSettings();
    // The store folders are given as absolute paths in the temp folder. The checks below find them
    // there by relative name.
    Ssl::SetCertificateStoreSettings({(Dir() / "local/").string(), (Dir() / "root/").string(), "true"});
    TestPlatform platform;
    auto startup = Startup();
    startup.initialiseCertificateStore = {};
    platform.Initialise(LogSettings(), "", startup);
    Ssl::SetCertificateStoreSettings(saved);
    EXPECT_TRUE(fs::is_directory("local"));
    EXPECT_TRUE(fs::is_directory("root"));
}

TEST_F(QzPlatformFacadeTest, FailedMakerLeavesTheStateUnset)
{
    TestPlatform platform;
    auto startup = Startup();
    // Index 1 is the "system" maker. Its throw leaves "time" registered, never reaches "network"
    // and keeps the state at not started.
    startup.configurations[1].make = []() -> std::shared_ptr<QzPlatformBaseConfiguration> {
        throw std::runtime_error("no system");
    };
    EXPECT_THROW(platform.Initialise(LogSettings(), "", startup), std::runtime_error);
    EXPECT_EQ(platform.GetState(), QzPlatform::StateNotStarted);
    EXPECT_TRUE(platform.SupportsConfigurationType("time"));
    EXPECT_FALSE(platform.SupportsConfigurationType("network"));
}

TEST_F(QzPlatformFacadeTest, BeforeInitialise)
{
    TestPlatform platform;
    try {
        platform.CurrentConfigPath();
        FAIL() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Log is uninitialised. Please initialise with InitialiseConfigPath call");
    }
    // A partial reset writes its record first, so it stops there.
    EXPECT_THROW(platform.PartialReset({"time"}), std::runtime_error);
    // The state is already Resetting when the throw happens, and no reboot command runs.
    EXPECT_EQ(platform.GetState(), QzPlatform::StateResetting);
    EXPECT_EQ(Commands(), "");
}

TEST_F(QzPlatformFacadeTest, UnknownId)
{
    TestPlatform platform;
    try {
        platform.GetConfigurationType("nothing");
        FAIL() << "no exception";
    } catch (QzPlatformConfigurationException const& e) {
        EXPECT_STREQ(e.what(), "Could not locate type in QzPlatform");
    }
    EXPECT_FALSE(platform.SupportsConfigurationType("nothing"));
    EXPECT_FALSE(platform.SupportsFactoryReset("nothing"));
    EXPECT_FALSE(platform.SupportsPartialReset("nothing"));
}

TEST_F(QzPlatformFacadeTest, AddConfigurationTypeCommitsFirstAndForwardsRebootRequired)
{
    TestPlatform platform;
    auto refused = std::make_shared<FakeConfiguration>();
    refused->failCommit = true;
    // The commit comes before registration, so a refused commit propagates and leaves the id free.
    EXPECT_THROW(platform.AddConfigurationType(refused, "a"), std::runtime_error);
    EXPECT_FALSE(platform.SupportsConfigurationType("a"));

    auto first = std::make_shared<FakeConfiguration>();
    platform.AddConfigurationType(first, "a");
    EXPECT_EQ(first->commits, 1);
    auto second = std::make_shared<FakeConfiguration>();
    // A duplicate is still committed once before its id is rejected.
    EXPECT_THROW(platform.AddConfigurationType(second, "a"), QzPlatformConfigurationException);
    EXPECT_EQ(second->commits, 1);
    EXPECT_EQ(platform.GetConfigurationType("a"), first);

    int rebootRequired = 0;
    platform.RebootRequired.connect([&] { ++rebootRequired; });
    // Only the registered configuration's RebootRequired is forwarded to the platform's signal.
    first->RebootRequired();
    second->RebootRequired();
    EXPECT_EQ(rebootRequired, 1);
}

TEST_F(QzPlatformFacadeTest, RefreshGoesOnPastAFailure)
{
    TestPlatform platform;
    platform.Initialise(LogSettings(), "", Startup());
    Built("network")->failRefresh = true;
    int refreshed = 0;
    platform.Refreshed.connect([&] { ++refreshed; });
    // The failing refresh does not propagate: every configuration is refreshed once and Refreshed
    // fires once.
    platform.Refresh();
    EXPECT_EQ(refreshed, 1);
    for (char const* id : {"time", "system", "network"})
        EXPECT_EQ(Built(id)->refreshes, 1) << id;
}

TEST_F(QzPlatformFacadeTest, RebootRaisesRebootingBeforeTheStateChanges)
{
    TestPlatform platform;
    platform.Initialise(LogSettings(), "", Startup());
    std::int32_t stateSeen = -2;
    bool fail = true;
    platform.Rebooting.connect([&] {
        stateSeen = platform.GetState();
        if (fail)
            throw std::runtime_error("not now");
    });
    // A throwing Rebooting slot stops the reboot. The slot saw Running, the state stays Running,
    // and no command runs.
    EXPECT_THROW(platform.Reboot(), std::runtime_error);
    EXPECT_EQ(stateSeen, QzPlatform::StateRunning);
    EXPECT_EQ(platform.GetState(), QzPlatform::StateRunning);
    EXPECT_EQ(Commands(), "");

    fail = false;
    platform.Reboot();
    EXPECT_EQ(platform.GetState(), QzPlatform::StateRebooting);
    // Once the slot lets it through, the state becomes Rebooting and the reboot command runs
    // exactly once.
    EXPECT_EQ(Commands(), "reboot\n");
}

TEST_F(QzPlatformFacadeTest, ShutdownRunsThePowerOffCommand)
{
    TestPlatform platform;
    int shuttingDown = 0;
    platform.ShuttingDown.connect([&] { ++shuttingDown; });
    // Shutdown works without Initialise: it raises ShuttingDown, sets the state and runs the
    // power-off command.
    platform.Shutdown();
    EXPECT_EQ(shuttingDown, 1);
    EXPECT_EQ(platform.GetState(), QzPlatform::StateShuttingDown);
    EXPECT_EQ(Commands(), "shutdown\n");
}

TEST(PlatformCommands, DefaultsAreTheHostCommands)
{
    PlatformCommandSettings const defaults;
    EXPECT_EQ(defaults.reboot, "reboot");
    EXPECT_EQ(defaults.powerOff, "shutdown -hP now");
}

TEST_F(QzPlatformFacadeTest, FactoryResetReportsFailuresAndReboots)
{
    TestPlatform platform;
    platform.Initialise(LogSettings(), "", Startup());
    // Only "network" fails, yet "system" and "time" are still reset after it.
    Built("network")->resetFailure = "interfaces refused";
    int resetting = 0;
    std::int32_t stateSeen = -2;
    platform.FactoryResetting.connect([&] {
        ++resetting;
        stateSeen = platform.GetState();
    });
    int rebooting = 0;
    platform.Rebooting.connect([&] { ++rebooting; });

    auto const failures = platform.FactoryReset();

    EXPECT_EQ(resetting, 1);
    // FactoryResetting fires while the state is still Running. Rebooting is not raised, although
    // the reboot command runs.
    EXPECT_EQ(stateSeen, QzPlatform::StateRunning);
    EXPECT_EQ(rebooting, 0);
    EXPECT_EQ(journal_, (std::vector<std::string>{"reset network", "reset system", "reset time"}));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].id, "network");
    EXPECT_EQ(failures[0].reason, "interfaces refused");
    auto const records = log_->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, QZLS_SYSLOG);
    // Each failure is logged at syslog severity with its id and reason.
    EXPECT_EQ(records[0].second, "Error doing factory reset on network Error: interfaces refused");
    EXPECT_EQ(platform.GetState(), QzPlatform::StateRebooting);
    EXPECT_EQ(Commands(), "reboot\n");
}

TEST_F(QzPlatformFacadeTest, PartialResetResetsOnlyRequestedConfigurations)
{
    TestPlatform platform;
    platform.Initialise(LogSettings(), "", Startup());
    std::vector<std::string> announced;
    platform.PartialResetting.connect([&](std::vector<std::string> ids) { announced = ids; });

    // "logs" is neither a configuration nor a service here. It is announced and logged but not
    // reset and not reported as failed.
    auto const failures = platform.PartialReset({"network", "logs"});

    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(announced, (std::vector<std::string>{"network", "logs"}));
    EXPECT_EQ(journal_, std::vector<std::string>{"reset network"});
    auto const records = log_->Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, QZLS_INFO);
    // The requested ids are joined with ", " in the order given.
    EXPECT_EQ(records[0].second, "Performing Partial Reset On The Following Configs: network, logs");
    EXPECT_EQ(Commands(), "reboot\n");
}

TEST_F(QzPlatformFacadeTest, PartialResetOfNothing)
{
    TestPlatform platform;
    platform.Initialise(LogSettings(), "", Startup());
    // An empty list still logs the header line and reboots.
    EXPECT_TRUE(platform.PartialReset({}).empty());
    EXPECT_TRUE(journal_.empty());
    ASSERT_EQ(log_->Records().size(), 1u);
    EXPECT_EQ(log_->Records()[0].second, "Performing Partial Reset On The Following Configs: ");
    EXPECT_EQ(platform.GetState(), QzPlatform::StateRebooting);
    EXPECT_EQ(Commands(), "reboot\n");
}

TEST_F(QzPlatformFacadeTest, ServicesTakePartThroughTheFactoryResetter)
{
    TestPlatform platform;
    platform.Initialise(LogSettings(), "", Startup());
    auto const ioError = boost::system::errc::make_error_code(boost::system::errc::io_error);
    auto logs = std::make_shared<Service>("logs", true, ioError);
    auto store = std::make_shared<Service>("encrypted file manager", false);
    auto resetter = std::make_shared<FactoryResetter>();
    resetter->Register("logs", logs);
    resetter->Register("encrypted file manager", store);
    // The resetter's ids join the configuration ids in the sorted list of supported ids.
    platform.SetFactoryResetter(resetter);

    EXPECT_TRUE(platform.SupportsFactoryReset("encrypted file manager"));
    EXPECT_FALSE(platform.SupportsPartialReset("encrypted file manager"));
    EXPECT_TRUE(platform.SupportsPartialReset("logs"));
    EXPECT_EQ(platform.SupportedFactoryResetIds(),
              (std::vector<std::string>{"logs", "network", "system", "time"}));

    // "logs" supports partial reset and fails with io_error. The store is full-reset only and is
    // skipped. "time" goes through the configuration's Reset.
    auto const failures = platform.PartialReset({"logs", "encrypted file manager", "time"});

    EXPECT_EQ(logs->resets, 1);
    EXPECT_EQ(store->resets, 0); // no partial reset for the store
    EXPECT_EQ(journal_, std::vector<std::string>{"reset time"});
    // "time" is a configuration, not a failed service.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].id, "logs");
    EXPECT_EQ(failures[0].reason, ioError.message());
    EXPECT_EQ(log_->Records().back().second, "Error doing factory reset on logs Error: " + ioError.message());
}

TEST_F(QzPlatformFacadeTest, StorageOperations)
{
    TestPlatform platform;
    platform.Initialise(LogSettings(), "", Startup());
    EXPECT_EQ(platform.SupportedStorageTypes(), 1);
    // The streams take the process's platform log.
    store_testing::ScopedPlatformLog published(log_);
    // CreateNew is used in the temp folder, where the file does not yet exist.
    auto stream = platform.CreateFileStream((Dir() / "f").string(), IO::CreateMode::CreateNew, IO::AccessMode::Write);
    EXPECT_TRUE(stream->CanWrite());
    // /dev/null fails the sector-size query, as in the disk-info tests.
    EXPECT_THROW(platform.GetDiskInfo("/dev/null"), std::runtime_error);
    // The file just created is a regular file, not a device, so opening a disk stream on it
    // throws.
    EXPECT_THROW(platform.CreateDiskStream((Dir() / "f").string(), IO::AccessMode::Read, 0), std::runtime_error);
}

} // namespace
} // namespace Halvoran::Application::Core
