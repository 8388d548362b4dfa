// Writes one record to the platform log only when the log admits its
// severity, so the text is built only then.
#pragma once

#include <halvoran/application/core/QzPlatform.h>

#include <string>
#include <utility>

namespace Halvoran::Application::Core {

template <typename BuildText>
void WriteLogRecord(QzLogSeverity severity, BuildText&& buildText)
{
    auto log = QzPlatform::Instance().Log();
    if (log && log->GetMaxSeverity() <= severity) {
        log->Write(std::string(std::forward<BuildText>(buildText)()), severity);
    }
}

} // namespace Halvoran::Application::Core

namespace Halvoran::Application::Core {

// For handlers on I/O and callback threads, which must never throw: a log
// that is missing or fails loses the record, not the thread.
template <typename BuildText>
void TryWriteLogRecord(QzLogSeverity severity, BuildText&& buildText) noexcept
{
    try {
        WriteLogRecord(severity, std::forward<BuildText>(buildText));
    } catch (...) {
    }
}

} // namespace Halvoran::Application::Core
