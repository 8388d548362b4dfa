// ILog: the SDK's log service, obtained from QzPlatform::Instance().Log().
//
// Implementations are thread-safe. Callers test GetMaxSeverity() before
// building a record: a record of severity s is written only when
// GetMaxSeverity() <= s.
#pragma once

#include <halvoran/application/core/BaseFactoryResettable.h>
#include <halvoran/application/core/QzLogSeverity.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Halvoran::Application::Core {

class ILog : public BaseFactoryResettable {
public:
    // Logs take part in partial resets.
    explicit ILog(std::string id) : BaseFactoryResettable(std::move(id), true) {}
    ~ILog() override = default;

    virtual void Write(std::string const& text, QzLogSeverity severity) = 0;
    // Names of the log files, newest first.
    virtual std::vector<std::string> GetLogNames() const = 0;
    // Content of each requested log that exists and is not empty, by name.
    virtual std::map<std::string, std::string> GetLogs(std::vector<std::string> const& names) const = 0;
    virtual std::string GetLogContent(std::string const& name) const = 0;
    // Appends every log, newest first, to out.
    virtual void ReadLogs(std::string& out) const = 0;
    virtual QzLogSeverity GetMaxSeverity() const = 0;
    virtual void SetMaxSeverity(QzLogSeverity severity) = 0;
};

} // namespace Halvoran::Application::Core
