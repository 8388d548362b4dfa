/*
 * Provides the log service on the process-wide Boost.Log core. Each Log stamps its records with
 * its own LogId attribute, and its file sink, optional console sink and syslog sink all filter on
 * that id, so several Log objects sharing the core never see each other's records. The constructor
 * runs Initialise, which trims old files and installs the sinks; Close removes them again, from
 * the destructor, from OnFactoryReset or after a failed construction. Reads go straight to the
 * .log files in the configured directory and return their lines newest first.
 */
#include <halvoran/application/core/Log.h>

#include <halvoran/application/core/FileUtilities.h>

#include "LogFileBackend.h"

#include <boost/core/null_deleter.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/log/attributes/clock.hpp>
#include <boost/log/attributes/constant.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core/core.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/syslog_backend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_logger.hpp>
#include <boost/log/trivial.hpp>
#include <boost/log/utility/formatting_ostream.hpp>

#include <atomic>
#include <fstream>
#include <iostream>

namespace Halvoran::Application::Core {
namespace fs = boost::filesystem;
namespace logging = boost::log;
namespace sinks = boost::log::sinks;
using Level = boost::log::trivial::severity_level;

namespace {

Level MapSeverity(QzLogSeverity severity)
{
    // The index is the numeric severity, so the table follows the enum order. QZLS_SYSLOG (4) maps
    // to fatal, the only level the syslog sink passes, and any value past the table falls back to
    // error.
    static Level const levels[] = {Level::debug, Level::info, Level::warning, Level::error, Level::fatal};
    return static_cast<std::uint32_t>(severity) < std::size(levels) ? levels[severity] : Level::error;
}

// "[level][time]: message"; an attribute that is missing leaves its brackets
// empty. The time has the form "%Y-%b-%d %H:%M:%S%F".
void LogFormatter(logging::record_view const& record, logging::formatting_ostream& stream)
{
    stream << '[';
    if (auto const level = logging::extract<Level>("Severity", record)) {
        // to_string yields null for a level outside the trivial set, which is then printed as its
        // number.
        if (char const* name = logging::trivial::to_string(*level))
            stream << name;
        else
            stream << static_cast<int>(*level);
    }
    stream << "][";
    if (auto const time = logging::extract<boost::posix_time::ptime>("TimeStamp", record))
        stream << boost::posix_time::to_simple_string(*time);
    stream << "]: ";
    if (auto const message = logging::extract<std::string>("Message", record))
        stream << *message;
}

// Starts at 1 and is atomic, so Logs constructed on different threads still get distinct ids.
std::atomic<unsigned> nextLogId{1};

// A name that stays inside the log directory: one plain path element.
bool IsPlainName(std::string const& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

} // namespace

class Log::Impl {
public:
    using FileSink = sinks::synchronous_sink<Detail::LogFileBackend>;
    using ConsoleSink = sinks::synchronous_sink<sinks::text_ostream_backend>;
    using SyslogSink = sinks::synchronous_sink<sinks::syslog_backend>;

    Impl(std::shared_ptr<QzPlatformLogConfiguration> s, SystemLogTarget target)
        : settings(std::move(s)), systemLog(std::move(target)), core(logging::core::get())
    {
        // Every record opened through source carries this id, which is what the sink filters match
        // on.
        source.add_attribute("LogId", logging::attributes::constant<unsigned>(id));
    }

    // Only this log's records at or above the current threshold.
    logging::filter SinkFilter() const
    {
        // The threshold is captured as a shared pointer, so SetMaxSeverity changes the level of
        // filters already installed without replacing them. Records lacking either attribute are
        // dropped.
        return [id = id, threshold = threshold](logging::attribute_value_set const& values) {
            auto const owner = logging::extract<unsigned>("LogId", values);
            auto const level = logging::extract<Level>("Severity", values);
            return owner && *owner == id && level && *level >= threshold->load();
        };
    }

    void Initialise()
    {
        fs::path const directory = settings->GetLogLocation();
        // Old files are trimmed before the file sink exists, so the file it opens is neither
        // counted nor removed here.
        CheckFilesList(directory);

        // Both limits are clamped to at least 1, and the total the backend keeps is their product:
        // 10 files of 1000 bytes allow 10000 bytes in all.
        auto const count = static_cast<std::uintmax_t>(std::max(settings->GetMaxFileCount(), 1));
        auto const size = static_cast<std::uintmax_t>(std::max(settings->GetMaxFileSize(), 1));
        threshold->store(MapSeverity(settings->GetLogSeverity()));

        fileSink = boost::make_shared<FileSink>(boost::make_shared<Detail::LogFileBackend>(directory, size, count * size));
        fileSink->set_filter(SinkFilter());
        fileSink->set_formatter(&LogFormatter);
        // LogFormatter reads the time from this attribute; without it the time brackets stay
        // empty.
        core->add_global_attribute("TimeStamp", logging::attributes::local_clock());
        core->add_sink(fileSink);

        if (settings->IsConsoleEnabled()) {
            auto backend = boost::make_shared<sinks::text_ostream_backend>();
            backend->add_stream(boost::shared_ptr<std::ostream>(&std::clog, boost::null_deleter()));
            backend->auto_flush(true);
            consoleSink = boost::make_shared<ConsoleSink>(backend);
            consoleSink->set_filter(SinkFilter());
            consoleSink->set_formatter(&LogFormatter);
            core->add_sink(consoleSink);
        }

        InitialiseSystemLog();

        // Written last, so the warning reaches every sink just installed.
        if (auto warning = settings->TakeLoadWarning())
            Write(*warning, QZLS_WARN);
    }

    void InitialiseSystemLog()
    {
        // Sends over UDP to the target given at construction, under facility local0, rather than
        // through the local syslog socket.
        auto backend = boost::make_shared<sinks::syslog_backend>(
            logging::keywords::facility = sinks::syslog::local0,
            logging::keywords::use_impl = sinks::syslog::udp_socket_based);
        backend->set_target_address(systemLog.address, systemLog.port);
        syslogSink = boost::make_shared<SyslogSink>(backend);
        // Ignores the threshold: only fatal records, that is QZLS_SYSLOG writes, go to the system
        // log, whatever severity is configured.
        syslogSink->set_filter([id = id](logging::attribute_value_set const& values) {
            auto const owner = logging::extract<unsigned>("LogId", values);
            auto const level = logging::extract<Level>("Severity", values);
            return owner && *owner == id && level && *level >= Level::fatal;
        });
        syslogSink->set_formatter(&LogFormatter);
        core->add_sink(syslogSink);
    }

    // Leaves room for the file about to be opened: at most count - 1 remain.
    void CheckFilesList(fs::path const& directory) const
    {
        // The names come back without the extension, so ".log" is added again to form the path.
        // Entries are dropped from the back of the list: with count 10 and 12 names, three files
        // go and nine remain.
        std::vector<std::string> names = GetFileList(directory, ".log");
        auto const count = static_cast<std::size_t>(std::max(settings->GetMaxFileCount(), 1));
        while (!names.empty() && names.size() >= count) {
            fs::path const oldest = directory / (names.back() + ".log");
            if (fs::exists(oldest))
                fs::remove(oldest);
            names.pop_back();
        }
    }

    void Write(std::string const& text, QzLogSeverity severity)
    {
        Level const level = MapSeverity(severity);
        // Checked before opening a record, so nothing is formatted while logging is off.
        if (!core->get_logging_enabled())
            return;
        logging::record record = source.open_record(logging::keywords::severity = level);
        // open_record gives an empty record when no sink's filter accepts it, for example a level
        // below the threshold.
        if (!record)
            return;
        logging::record_ostream stream(record);
        stream << text;
        // Flushing puts the text into the record's Message before it is pushed.
        stream.flush();
        source.push_record(std::move(record));
    }

    template <typename Sink>
    void Remove(boost::shared_ptr<Sink>& sink)
    {
        if (!sink)
            return;
        // The sink is detached from the core first, so no new record reaches it while it flushes.
        // The null check lets Close run again, for example from the destructor after
        // OnFactoryReset.
        core->remove_sink(sink);
        sink->flush();
        sink.reset();
    }

    void Close()
    {
        Remove(fileSink);
        Remove(consoleSink);
        // Removed too, so a log built again has exactly one system-log sink.
        Remove(syslogSink);
    }

    std::string ReadContent(std::string const& name) const
    {
        // A name that fails the check yields an empty string, the same as a missing or unreadable
        // file.
        if (!IsPlainName(name))
            return {};
        try {
            std::ifstream in((settings->GetLogLocation() / (name + ".log")).string());
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);)
                lines.push_back(std::move(line));
            std::string content;
            // Lines are emitted in reverse, each ending in a newline: a file holding "a\nb\n"
            // gives "b\na\n".
            for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
                content += *it;
                content += '\n';
            }
            return content;
        } catch (std::exception const&) {
            return {};
        }
    }

    std::shared_ptr<QzPlatformLogConfiguration> settings;
    SystemLogTarget systemLog;
    boost::shared_ptr<logging::core> core;
    // Taken once per Impl, before the constructor body attaches it to source.
    unsigned const id = nextLogId++;
    // Shared with the filter lambdas; it stays at debug until Initialise reads the configured
    // severity.
    std::shared_ptr<std::atomic<Level>> threshold = std::make_shared<std::atomic<Level>>(Level::debug);
    logging::sources::severity_logger_mt<Level> source;
    boost::shared_ptr<FileSink> fileSink;
    boost::shared_ptr<ConsoleSink> consoleSink;
    boost::shared_ptr<SyslogSink> syslogSink;
};

Log::Log(std::shared_ptr<QzPlatformLogConfiguration> settings, SystemLogTarget systemLog)
    : ILog("logs"), impl_(std::make_unique<Impl>(std::move(settings), std::move(systemLog)))
{
    try {
        impl_->Initialise();
    } catch (...) {
        // Sinks already added must not outlive a log that was never built.
        impl_->Close();
        throw;
    }
}

Log::~Log()
{
    try {
        impl_->Close();
    } catch (std::exception const&) {
        // Nothing useful can be done with a failure while closing.
    }
}

void Log::Write(std::string const& text, QzLogSeverity severity)
{
    // While FactoryResetState() is 1, writes are dropped silently, whereas the readers below call
    // VerifyValidFactoryResetState instead.
    if (FactoryResetState() == 1)
        return;
    impl_->Write(text, severity);
}

std::vector<std::string> Log::GetLogNames() const
{
    VerifyValidFactoryResetState();
    return GetFileList(impl_->settings->GetLogLocation(), ".log");
}

std::map<std::string, std::string> Log::GetLogs(std::vector<std::string> const& names) const
{
    VerifyValidFactoryResetState();
    std::vector<std::string> const existing = GetLogNames();
    std::map<std::string, std::string> logs;
    for (std::string const& name : names) {
        // Only names present in the current listing are read, and a repeated name is read once.
        if (logs.contains(name) || std::find(existing.begin(), existing.end(), name) == existing.end())
            continue;
        // An empty result, from an empty or unreadable file, leaves the name out of the map.
        if (std::string content = impl_->ReadContent(name); !content.empty())
            logs.emplace(name, std::move(content));
    }
    return logs;
}

std::string Log::GetLogContent(std::string const& name) const
{
    VerifyValidFactoryResetState();
    return impl_->ReadContent(name);
}

void Log::ReadLogs(std::string& out) const
{
    VerifyValidFactoryResetState();
    // Appends each log newest line first, in listing order, without clearing out.
    for (std::string const& name : GetLogNames())
        out += impl_->ReadContent(name);
}

QzLogSeverity Log::GetMaxSeverity() const
{
    // Reports QZLS_ERROR instead of the stored severity while FactoryResetState() is 1.
    return FactoryResetState() == 1 ? QZLS_ERROR : impl_->settings->GetLogSeverity();
}

void Log::SetMaxSeverity(QzLogSeverity severity)
{
    VerifyValidFactoryResetState();
    impl_->settings->SetLogSeverity(severity);
    // Stores the setting and updates the live threshold, so the running filters follow at once.
    impl_->threshold->store(MapSeverity(severity));
}

boost::system::error_code Log::OnFactoryReset()
{
    // The sinks are removed before the directory is deleted. The location is read after
    // settings->FactoryReset(), so the reset settings decide which directory is removed.
    impl_->Close();
    impl_->settings->FactoryReset();
    fs::path const directory = impl_->settings->GetLogLocation();
    boost::system::error_code ec;
    // A missing directory returns an empty error code; a failed removal is reported through the
    // error code rather than thrown.
    if (fs::exists(directory))
        fs::remove_all(directory, ec);
    return ec;
}

} // namespace Halvoran::Application::Core
