/*
 * Tests Log against real files in a temporary working directory and a loopback UDP receiver that
 * gets what the log sends to its system log target. LogTest pairs a fresh
 * QzPlatformLogConfiguration (directory, level, console, file count and size) with the receiver's
 * port. Each test writes records and then inspects log files, received datagrams, captured
 * std::clog output or the Log's own read methods. The cases cover level filtering and mapping,
 * start-up and running pruning, size rotation, confinement of read names, runtime level changes
 * and factory reset.
 */
#include <halvoran/application/core/Log.h>

#include <halvoran/application/core/AES256XTSEncryptedFileManager.h>
#include <halvoran/application/core/FactoryResetException.h>
#include <halvoran/application/core/Filesystem.h>

#include "testing/TempDirTest.h"

#include <gmock/gmock.h>

#include <boost/filesystem/operations.hpp>

#include <ctime>
#include <iostream>
#include <sstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
namespace core = Halvoran::Application::Core;
namespace fs = boost::filesystem;
using core::QzLogSeverity;
using testing::AllOf;
using testing::ContainsRegex;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;
using testing::SizeIs;
using testing::StartsWith;

// A syslog receiver on a free loopback port.
class UdpReceiver {
public:
    // Binding the zero-initialised address uses port 0, so the kernel picks a free loopback port.
    // getsockname then reads that port back.
    UdpReceiver()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // fd_ is tested first so that bind is never called on a failed socket.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot bind a loopback UDP socket");
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~UdpReceiver() { ::close(fd_); }

    unsigned short Port() const { return port_; }

    // The next datagram, or an empty text when none comes within five seconds.
    std::string Receive()
    {
        // Waits up to 5000 ms for a readable datagram. A timeout or poll error returns empty text,
        // so a missing record fails an expectation instead of blocking the test.
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 5000) != 1)
            return {};
        // recv truncates any datagram longer than 4096 bytes.
        char buffer[4096];
        ssize_t const size = ::recv(fd_, buffer, sizeof buffer, 0);
        return size > 0 ? std::string(buffer, static_cast<std::size_t>(size)) : std::string();
    }

private:
    int fd_ = -1;
    unsigned short port_ = 0;
};

class LogTest : public testing_support::TempDirTest {
protected:
    // The defaults are 10 files of 1 MiB (1 << 20), kept in "logs" under the temporary working
    // directory. store_ is passed as the configuration's encrypted file manager.
    std::shared_ptr<core::QzPlatformLogConfiguration> Settings(QzLogSeverity level, bool console = false,
                                                               int count = 10, int size = 1 << 20,
                                                               fs::path const& directory = "logs")
    {
        return std::make_shared<core::QzPlatformLogConfiguration>(directory, level, console, count, size, store_,
                                                                  std::make_shared<core::Filesystem>());
    }

    std::unique_ptr<core::Log> MakeLog(std::shared_ptr<core::QzPlatformLogConfiguration> settings)
    {
        // Every log built here sends its system-log records to this fixture's receiver on
        // 127.0.0.1.
        return std::make_unique<core::Log>(std::move(settings), core::SystemLogTarget{"127.0.0.1", syslog_.Port()});
    }

    // Every line of every log file in `directory`.
    static std::string AllLogs(fs::path const& directory = "logs")
    {
        std::string all;
        for (auto const& e : fs::directory_iterator(directory))
            if (e.path().extension() == ".log")
                all += ReadFile(e.path().string());
        return all;
    }

    // Moves the modification time secondsAgo into the past, so tests can order files by age
    // without sleeping.
    static void Age(fs::path const& p, std::time_t secondsAgo) { fs::last_write_time(p, std::time(nullptr) - secondsAgo); }

    std::shared_ptr<core::IEncryptedFileManager> store_ =
        std::make_shared<core::AES256XTSEncryptedFileManager>(std::make_shared<core::Filesystem>());
    UdpReceiver syslog_;
};

TEST_F(LogTest, WritesFormattedRecordToNamedFile)
{
    auto log = MakeLog(Settings(core::QZLS_DEBUG));
    // The embedded newline is written as-is, so one prefix precedes a record that spans two lines.
    log->Write("hello\nworld", core::QZLS_INFO);
    auto const names = log->GetLogNames();
    ASSERT_THAT(names, SizeIs(1));
    // Names are QzLog_ followed by a date and time, and the file on disk is the name plus .log.
    EXPECT_THAT(names[0], MatchesRegex("QzLog_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}"));
    EXPECT_THAT(ReadFile("logs/" + names[0] + ".log"),
                MatchesRegex("\\[info\\]\\[[0-9]{4}-[A-Z][a-z]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]{6})?\\]: "
                             "hello\nworld\n"));
}

TEST_F(LogTest, LevelsMapAndFilter)
{
    auto log = MakeLog(Settings(core::QZLS_ERROR));
    struct Case {
        QzLogSeverity severity;
        char const* text;
        char const* level; // nullptr: filtered out
    };
    // With the threshold at error, debug and warn are dropped. QZLS_SYSLOG is tagged fatal, and
    // the unlisted value 7 is still written and tagged error.
    Case const cases[] = {
        {core::QZLS_DEBUG, "debug text", nullptr},
        {core::QZLS_WARN, "warn text", nullptr},
        {core::QZLS_ERROR, "error text", "error"},
        {core::QZLS_SYSLOG, "syslog text", "fatal"},
        {static_cast<QzLogSeverity>(7), "seven text", "error"},
    };
    for (Case const& c : cases)
        log->Write(c.text, c.severity);
    std::string const all = AllLogs();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.level)
            EXPECT_THAT(all, ContainsRegex(std::string("\\[") + c.level + "\\]\\[[^]]*\\]: " + c.text));
        else
            EXPECT_THAT(all, Not(HasSubstr(c.text)));
    }
}

TEST_F(LogTest, SyslogLevelKeepsOnlySyslogRecords)
{
    // At the syslog level even error records are dropped, so the files hold exactly one line.
    auto log = MakeLog(Settings(core::QZLS_SYSLOG));
    log->Write("error text", core::QZLS_ERROR);
    log->Write("syslog text", core::QZLS_SYSLOG);
    EXPECT_THAT(AllLogs(), MatchesRegex("\\[fatal\\]\\[[^]]*\\]: syslog text\n"));
}

// Only QZLS_SYSLOG records reach the receiver, each exactly once.
TEST_F(LogTest, SyslogRecordsGoToReceiver)
{
    auto log = MakeLog(Settings(core::QZLS_DEBUG));
    log->Write("not for syslog", core::QZLS_ERROR);
    log->Write("first for syslog", core::QZLS_SYSLOG);
    log->Write("second for syslog", core::QZLS_SYSLOG);
    // The error record is never sent, so the first datagram is the first syslog record. It starts
    // with "<" and carries the same bracketed record format as the file.
    std::string const first = syslog_.Receive();
    EXPECT_THAT(first, AllOf(HasSubstr("[fatal]["), HasSubstr("]: first for syslog")));
    EXPECT_THAT(first, StartsWith("<"));
    EXPECT_THAT(syslog_.Receive(), HasSubstr("second for syslog"));
}

// A log built again after another was closed has one system-log sink, and a
// second live log never writes the first one's records.
TEST_F(LogTest, LogsKeepTheirRecordsApart)
{
    // Building and destroying a log first checks that its system-log sink goes with it. A leftover
    // sink would deliver "only first" twice, and the second Receive would then miss "end".
    MakeLog(Settings(core::QZLS_DEBUG)).reset();
    auto first = MakeLog(Settings(core::QZLS_DEBUG));
    auto second = MakeLog(Settings(core::QZLS_DEBUG, false, 10, 1 << 20, "other"));
    first->Write("only first", core::QZLS_SYSLOG);
    second->Write("only second", core::QZLS_INFO);
    first->Write("end", core::QZLS_SYSLOG);
    EXPECT_THAT(syslog_.Receive(), HasSubstr("only first"));
    EXPECT_THAT(syslog_.Receive(), HasSubstr("end"));
    EXPECT_THAT(AllLogs("logs"), AllOf(HasSubstr("only first"), Not(HasSubstr("only second"))));
    EXPECT_THAT(AllLogs("other"), AllOf(HasSubstr("only second"), Not(HasSubstr("only first"))));
}

TEST_F(LogTest, ConsoleFollowsSetting)
{
    std::ostringstream captured;
    // Both logs are destroyed inside their blocks before the buffer is restored, so whatever they
    // write on the way out is still captured.
    std::streambuf* const previous = std::clog.rdbuf(captured.rdbuf());
    {
        auto quiet = MakeLog(Settings(core::QZLS_DEBUG, false));
        quiet->Write("quiet record", core::QZLS_INFO);
    }
    {
        auto loud = MakeLog(Settings(core::QZLS_INFO, true, 10, 1 << 20, "loud"));
        loud->Write("loud record", core::QZLS_INFO);
        loud->Write("too low", core::QZLS_DEBUG);
    }
    std::clog.rdbuf(previous);
    // The quiet log writes nothing to the console, and the loud one drops its debug record under
    // the info threshold.
    EXPECT_THAT(captured.str(), MatchesRegex("\\[info\\]\\[[^]]*\\]: loud record\n"));
}

TEST_F(LogTest, StartUpPrunesOldestToLeaveRoom)
{
    // old0 is aged 1000 s and old11 989 s, so lower numbers are older. Against a limit of ten,
    // start-up deletes old0 to old2 and leaves nine, while keep.txt is ignored because it is not a
    // .log file.
    for (int i = 0; i < 12; ++i) {
        std::string const file = "logs/old" + std::to_string(i) + ".log";
        WriteFile(file, "x\n");
        Age(file, 1000 - i);
    }
    WriteFile("logs/keep.txt", "not a log");
    auto log = MakeLog(Settings(core::QZLS_DEBUG, false, 10));
    auto const names = log->GetLogNames();
    EXPECT_THAT(names, SizeIs(9));
    for (char const* gone : {"logs/old0.log", "logs/old1.log", "logs/old2.log"})
        EXPECT_FALSE(fs::exists(gone)) << gone;
    EXPECT_TRUE(fs::exists("logs/old3.log"));
    EXPECT_TRUE(fs::exists("logs/keep.txt"));
}

// With tiny limits, files rotate by size and the oldest go while running;
// a burst within one second gets fresh names instead of waiting for the clock.
TEST_F(LogTest, RotatesAndPrunesWhileRunning)
{
    // About 100 records of roughly 80 bytes go into 200-byte files. Each file stays under 200
    // bytes, at least 3 files remain, and the total stays within (3 + 1) * 200 = 800 bytes, so
    // early records are pruned.
    int const size = 200;
    int const count = 3;
    auto log = MakeLog(Settings(core::QZLS_DEBUG, false, count, size));
    for (int i = 0; i < 100; ++i)
        log->Write("record " + std::to_string(i) + " with some padding text", core::QZLS_INFO);
    std::uintmax_t total = 0;
    std::size_t files = 0;
    for (auto const& e : fs::directory_iterator("logs")) {
        if (e.path().extension() != ".log")
            continue;
        ++files;
        total += fs::file_size(e.path());
        EXPECT_LT(fs::file_size(e.path()), static_cast<std::uintmax_t>(size)) << e.path();
    }
    EXPECT_GE(files, static_cast<std::size_t>(count));
    EXPECT_LE(total, static_cast<std::uintmax_t>((count + 1) * size));
    std::string logs;
    log->ReadLogs(logs);
    EXPECT_THAT(logs, HasSubstr("record 99 with"));
    // The trailing " with" keeps "record 10", "record 20" and similar records from matching.
    EXPECT_THAT(logs, Not(HasSubstr("record 0 with")));
}

TEST_F(LogTest, LogContentIsNewestLineFirst)
{
    auto log = MakeLog(Settings(core::QZLS_DEBUG));
    // "a\nb", which has no final newline, comes back line-reversed as "b\na\n". Names are bare,
    // taken relative to the log directory without ".log". Empty, parent-relative and absolute
    // names, and missing files, all give empty text rather than an error.
    WriteFile("logs/x.log", "a\nb");
    WriteFile("secret.log", "outside");
    struct Case {
        char const* name;
        char const* content;
    };
    Case const cases[] = {
        {"x", "b\na\n"}, {"missing", ""}, {"../secret", ""}, {"..", ""}, {"", ""}, {"/etc/hostname", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(log->GetLogContent(c.name), c.content);
    }
}

TEST_F(LogTest, GetLogsAndReadLogs)
{
    auto log = MakeLog(Settings(core::QZLS_DEBUG));
    WriteFile("logs/x.log", "line\n");
    WriteFile("logs/empty.log", "");
    // Only x yields an entry, and only once. The duplicate, the missing y, the empty file and
    // "../x" produce nothing.
    auto const logs = log->GetLogs({"x", "x", "y", "empty", "../x"});
    EXPECT_THAT(logs, ElementsAre(testing::Pair("x", "line\n")));

    // ReadLogs appends to the string it is given rather than replacing its content.
    std::string out = "kept|";
    log->ReadLogs(out);
    EXPECT_EQ(out, "kept|line\n");
}

TEST_F(LogTest, SetMaxSeverityAppliesAtOnce)
{
    // The configuration pointer is kept so the test can show that SetMaxSeverity writes through to
    // the shared settings.
    auto settings = Settings(core::QZLS_ERROR);
    auto log = MakeLog(settings);
    log->Write("before", core::QZLS_DEBUG);
    log->SetMaxSeverity(core::QZLS_DEBUG);
    EXPECT_EQ(log->GetMaxSeverity(), core::QZLS_DEBUG);
    EXPECT_EQ(settings->GetLogSeverity(), core::QZLS_DEBUG);
    log->Write("after", core::QZLS_DEBUG);
    EXPECT_THAT(AllLogs(), AllOf(Not(HasSubstr("before")), HasSubstr("after")));
}

TEST_F(LogTest, FactoryResetSilencesAndRemovesLogs)
{
    auto settings = Settings(core::QZLS_DEBUG, true, 4, 1000);
    auto log = MakeLog(settings);
    log->Write("before reset", core::QZLS_INFO);
    // After the reset the log directory is gone, the configuration is back to 10 files with the
    // console off, and the threshold is error. Later writes create nothing, and queries throw
    // FactoryResetException.
    EXPECT_FALSE(log->FactoryReset());
    EXPECT_FALSE(fs::exists("logs"));
    EXPECT_EQ(settings->GetMaxFileCount(), 10);
    EXPECT_FALSE(settings->IsConsoleEnabled());
    log->Write("after reset", core::QZLS_SYSLOG);
    EXPECT_FALSE(fs::exists("logs"));
    EXPECT_EQ(log->GetMaxSeverity(), core::QZLS_ERROR);
    try {
        log->GetLogNames();
        FAIL() << "no exception";
    } catch (core::FactoryResetException const& e) {
        EXPECT_STREQ(e.what(), "Device has been factory reset. Please reboot");
    }
    EXPECT_THROW(log->SetMaxSeverity(core::QZLS_INFO), core::FactoryResetException);
    EXPECT_THROW(log->GetLogContent("x"), core::FactoryResetException);
}

TEST_F(LogTest, RefusedSettingsAreLogged)
{
    // A settings file with max_file_count 0 sits in the log directory before start-up. The log
    // refuses it and records a warning containing "out of range".
    WriteFile("logs/LogSettings.json",
              R"({"console_enabled":false,"level":"Info","max_file_count":0,"max_file_size":100})");
    auto log = MakeLog(Settings(core::QZLS_DEBUG));
    EXPECT_THAT(AllLogs(), ContainsRegex("\\[warning\\].*out of range"));
}

} // namespace
