// The outputter hook: takes ownership of each finished line and writes it.
//
// Until a caller installs one, the hook holds the outputter that
// QOR_LOGGING_PATH names, chosen on its first use: "-" writes to standard
// error through outputter::Stream, ":sys:" through outputter::System, any
// other text is a directory of rotating files (outputter::Disk, 2 parts of
// 40 MiB). Without the variable the directory is "logs" in the data folder.
// Should that fail, the reason is written to standard error and lines go there.
#pragma once

#include "qor/logging/Export.h"
#include "qor/logging/Hook.h"

#include <functional>
#include <memory>
#include <string>

namespace qor::logging {

using OutputterFunction = std::function<void(std::unique_ptr<std::string> line, bool flush)>;

// An empty function installs a newly chosen default. The replaced outputter
// is destroyed once no record uses it any more.
QOR_LOGGING_API void SetOutputter(OutputterFunction outputter);
// The outputter hook: `GetOutputter() = f;` is SetOutputter(f).
QOR_LOGGING_API Hook<OutputterFunction>& GetOutputter();

// QOR_LOGGING_PATH when set (also when empty), else the data folder joined
// with "logs"; read anew on every call.
QOR_LOGGING_API std::string GetLoggingPath();

} // namespace qor::logging
