// A working ILog for tests: records every record it is given, and a scope
// that publishes it as the platform log and takes it away again.
#pragma once

#include <halvoran/application/core/ILog.h>
#include <halvoran/application/core/QzPlatform.h>

#include <memory>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace store_testing {

using Halvoran::Application::Core::ILog;
using Halvoran::Application::Core::QzLogSeverity;

class RecordingLog : public ILog {
public:
    RecordingLog() : ILog("logs") {}

    void Write(std::string const& text, QzLogSeverity severity) override
    {
        std::lock_guard lock(mutex_);
        records_.emplace_back(severity, text);
    }
    std::vector<std::string> GetLogNames() const override { return {}; }
    std::map<std::string, std::string> GetLogs(std::vector<std::string> const&) const override { return {}; }
    std::string GetLogContent(std::string const&) const override { return {}; }
    void ReadLogs(std::string&) const override {}
    QzLogSeverity GetMaxSeverity() const override { return Halvoran::Application::Core::QZLS_DEBUG; }
    void SetMaxSeverity(QzLogSeverity) override {}
    boost::system::error_code OnFactoryReset() override { return {}; }

    std::vector<std::pair<QzLogSeverity, std::string>> Records() const
    {
        std::lock_guard lock(mutex_);
        return records_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<QzLogSeverity, std::string>> records_;
};

// Publishes a log as the platform log for one scope. The platform publishes
// its log only from its start-up, which also reads the host's configuration,
// so tests set the slot directly.
class ScopedPlatformLog {
public:
    explicit ScopedPlatformLog(std::shared_ptr<ILog> log);
    ~ScopedPlatformLog();
    ScopedPlatformLog(ScopedPlatformLog const&) = delete;
    ScopedPlatformLog& operator=(ScopedPlatformLog const&) = delete;
};

} // namespace store_testing
