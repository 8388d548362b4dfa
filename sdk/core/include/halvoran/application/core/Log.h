// The SDK's log service on Boost.Log: rotating files in the log directory, an
// optional console sink on std::clog and a system-log sink that sends
// QZLS_SYSLOG records as UDP datagrams to the local syslog receiver.
//
// Every setting comes from QzPlatformLogConfiguration. Records are lines
// "[level][local time]: text". Each Log filters its sinks by an id of its own,
// so two logs in one process never see each other's records. Write is
// thread-safe; listing and reading take no lock and read the files on disk.
#pragma once

#include <halvoran/application/core/ILog.h>
#include <halvoran/application/core/QzPlatformLogConfiguration.h>

#include <memory>
#include <string>

namespace Halvoran::Application::Core {

// Where QZLS_SYSLOG records go.
struct SystemLogTarget {
    std::string address = "127.0.0.1";
    unsigned short port = 514;
};

class Log : public ILog {
public:
    // Prunes the directory to leave room for one more file, then opens the
    // sinks. Filesystem and logging-library errors leave the constructor.
    explicit Log(std::shared_ptr<QzPlatformLogConfiguration> settings, SystemLogTarget systemLog = {});
    ~Log() override;

    // Writes nothing once the log has been factory reset.
    void Write(std::string const& text, QzLogSeverity severity) override;
    std::vector<std::string> GetLogNames() const override;
    std::map<std::string, std::string> GetLogs(std::vector<std::string> const& names) const override;
    // The named log's lines, newest first; empty for a name that is no plain
    // file name or a log that cannot be read.
    std::string GetLogContent(std::string const& name) const override;
    void ReadLogs(std::string& out) const override;
    // QZLS_ERROR once the log has been factory reset.
    QzLogSeverity GetMaxSeverity() const override;
    // Saves the level and applies it to the file and console sinks.
    void SetMaxSeverity(QzLogSeverity severity) override;

    // Closes the sinks, resets the settings and deletes the log directory.
    boost::system::error_code OnFactoryReset() override;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace Halvoran::Application::Core
