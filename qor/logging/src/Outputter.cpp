/*
 * Chooses and holds the process-wide function that receives each finished log line.
 * SelectOutputter maps a path to an outputter: standard error for "-", the system outputter for
 * ":sys:", and otherwise a rotating Disk outputter in that directory. Any exception during
 * selection falls back to CerrOutput. The choice sits in a Slot built on first use, which
 * SetOutputter and the GetOutputter hook replace. Logger::Output loads the slot for each record.
 */
#include "qor/logging/Outputter.h"

#include "qor/logging/Logger.h"
#include "qor/logging/outputter/Disk.h"
#include "qor/logging/outputter/Stream.h"
#include "qor/logging/outputter/System.h"

#include "Slot.h"

#include <qor/system/DataFolder.h>
#include <qor/system/Environment.h>

#include <iostream>

namespace qor::logging {
namespace {

constexpr unsigned long kDefaultParts = 2;
// 40 MiB, that is 41943040 bytes per part.
constexpr unsigned long kDefaultBytesPerPart = 40ul * 1024 * 1024;

// The fallback when no outputter could be built.
void CerrOutput(std::unique_ptr<std::string> line, bool flush)
{
    static outputter::System const system;
    system(std::move(line), flush);
}

OutputterFunction SelectOutputter(std::string path) noexcept
{
    try {
        // An empty path is resolved through GetLoggingPath.
        if (path.empty())
            path = GetLoggingPath();
        if (path == "-")
            return outputter::Stream(std::cerr);
        if (path == ":sys:")
            return outputter::System();
        return outputter::Disk(path, kDefaultParts, kDefaultBytesPerPart);
    } catch (std::exception const& e) {
        std::cerr << "Failed to get QOR logging output function: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "Failed to get QOR logging output function: unknown exception object" << std::endl;
    }
    // Reached only after an exception, so the caller always gets a callable function.
    return &CerrOutput;
}

// Filled with the default selection on first access, so that its side effects
// (creating the log directory) happen once even when a caller replaces it.
detail::Slot<OutputterFunction>& OutputterSlot()
{
    static detail::Slot<OutputterFunction> slot(SelectOutputter({}));
    return slot;
}

} // namespace

void SetOutputter(OutputterFunction outputter)
{
    auto& slot = OutputterSlot();
    if (outputter)
        slot.Store(std::move(outputter), false);
    else
        slot.Store(SelectOutputter({}), true);
}

Hook<OutputterFunction>& GetOutputter()
{
    static constinit Hook<OutputterFunction> hook(&SetOutputter, [] { return *OutputterSlot().Load(); });
    return hook;
}

std::string GetLoggingPath()
{
    std::string const fallback = (qor::system::GetDataFolder() / "logs").string();
    return qor::system::environment::Get("QOR_LOGGING_PATH", fallback.c_str());
}

void Logger::Output(std::unique_ptr<std::string> line, bool flush) const
{
    // The loaded pointer keeps this function alive even if another thread replaces it during the
    // call.
    auto const outputter = OutputterSlot().Load();
    (*outputter)(std::move(line), flush);
}

} // namespace qor::logging
