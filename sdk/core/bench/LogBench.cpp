// Cost of the SDK log: a call whose severity is filtered out, and records per
// second into a file on tmpfs from 1 and 4 threads, beside a plain Boost.Log
// file sink doing the same work.
#include <halvoran/application/core/AES256XTSEncryptedFileManager.h>
#include <halvoran/application/core/Filesystem.h>
#include <halvoran/application/core/Log.h>

#include <benchmark/benchmark.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/log/attributes/clock.hpp>
#include <boost/log/core/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/sources/severity_logger.hpp>
#include <boost/log/trivial.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>

#include <memory>
#include <mutex>

namespace {
namespace core = Halvoran::Application::Core;
namespace fs = boost::filesystem;
namespace logging = boost::log;

// A working directory on tmpfs for the whole run, removed at exit: the log
// settings and the store live relative to it.
struct TmpfsDirectory {
    TmpfsDirectory()
        : previous(fs::current_path()),
          path(fs::path(fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") / fs::unique_path("store-bench-%%%%-%%%%"))
    {
        fs::create_directories(path);
        // The working directory changes for the whole process, so relative log and store paths
        // land here.
        fs::current_path(path);
    }
    ~TmpfsDirectory()
    {
        // The error_code overloads keep the destructor from throwing during exit.
        boost::system::error_code ignored;
        fs::current_path(previous, ignored);
        fs::remove_all(path, ignored);
    }
    fs::path previous;
    fs::path path;
};

fs::path const& BenchDirectory()
{
    // A function-local static: built once on the first call, even with several threads, and
    // destroyed at program exit after all benchmarks.
    static TmpfsDirectory const directory;
    return directory.path;
}

std::unique_ptr<core::Log> MakeLog(core::QzLogSeverity level, std::string const& folder)
{
    // Called first so the directory exists and is current before the log's relative folder is
    // resolved.
    BenchDirectory();
    auto filesystem = std::make_shared<core::Filesystem>();
    // The store and the configuration share one Filesystem object.
    auto settings = std::make_shared<core::QzPlatformLogConfiguration>(
        folder, level, false, 10, 10485760, std::make_shared<core::AES256XTSEncryptedFileManager>(filesystem),
        filesystem);
    return std::make_unique<core::Log>(settings);
}

std::string const message = "Request 42 finished in 1234 us with status Success";

void BM_FilteredOutByCaller(benchmark::State& state)
{
    // The log is built outside the timed loop; only the per-record work is measured.
    auto log = MakeLog(core::QZLS_INFO, "filtered");
    for (auto _ : state) {
        // Measures the caller's own check: Write is reached only when the log's maximum severity
        // reaches QZLS_DEBUG.
        if (log->GetMaxSeverity() <= core::QZLS_DEBUG)
            log->Write(message, core::QZLS_DEBUG);
        // Keeps the loop from being optimised away when the branch is not taken.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FilteredOutByCaller);

void BM_FilteredOutBySinks(benchmark::State& state)
{
    auto log = MakeLog(core::QZLS_INFO, "filtered");
    // Write is called every time, so any filtering happens inside the log.
    for (auto _ : state)
        log->Write(message, core::QZLS_DEBUG);
}
BENCHMARK(BM_FilteredOutBySinks);

// One log shared by all threads of BM_LogRecords; setupMutex serialises its creation and reset and
// the plain sink's set-up.
std::unique_ptr<core::Log> sharedLog;
std::mutex setupMutex;

void BM_LogRecords(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        std::lock_guard lock(setupMutex);
        // Only thread 0 builds the log; the other threads use it once the timed loop starts.
        sharedLog = MakeLog(core::QZLS_INFO, "records");
    }
    // Google Benchmark starts the timed loop of all threads together, after set-up.
    for (auto _ : state)
        sharedLog->Write(message, core::QZLS_INFO);
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        std::lock_guard lock(setupMutex);
        // Reset after each run, so each thread count gets a fresh log.
        sharedLog.reset();
    }
}
// Reports wall-clock time, so adding threads shows throughput rather than per-thread CPU time.
BENCHMARK(BM_LogRecords)->Threads(1)->Threads(4)->UseRealTime();

// The baseline: Boost.Log's own text-file sink, auto-flushed, same format work.
boost::shared_ptr<logging::sinks::synchronous_sink<logging::sinks::text_file_backend>> plainSink;
// The multi-threaded severity logger, usable from all benchmark threads at once.
logging::sources::severity_logger_mt<logging::trivial::severity_level> plainSource;

void BM_PlainBoostFileSink(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        std::lock_guard lock(setupMutex);
        BenchDirectory();
        auto backend = boost::make_shared<logging::sinks::text_file_backend>(
            logging::keywords::file_name = "plain/Plain_%Y-%m-%d_%H-%M-%S.log",
            logging::keywords::open_mode = std::ios::out | std::ios::app,
            logging::keywords::rotation_size = 10485760);
        backend->auto_flush(true);
        plainSink = boost::make_shared<logging::sinks::synchronous_sink<logging::sinks::text_file_backend>>(backend);
        namespace expr = logging::expressions;
        plainSink->set_formatter(expr::stream << "[" << logging::trivial::severity << "]["
                                              << expr::attr<boost::posix_time::ptime>("TimeStamp") << "]: "
                                              << expr::smessage);
        // Takes info and above and skips any record carrying a "LogId" attribute.
        plainSink->set_filter(logging::trivial::severity >= logging::trivial::info &&
                              !expr::has_attr<unsigned>("LogId"));
        // The formatter reads TimeStamp, so the attribute has to be registered before records are
        // written.
        logging::core::get()->add_global_attribute("TimeStamp", logging::attributes::local_clock());
        logging::core::get()->add_sink(plainSink);
    }
    for (auto _ : state)
        BOOST_LOG_SEV(plainSource, logging::trivial::info) << message;
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        std::lock_guard lock(setupMutex);
        // Removing the sink keeps later benchmarks from writing through it.
        logging::core::get()->remove_sink(plainSink);
        plainSink.reset();
    }
}
BENCHMARK(BM_PlainBoostFileSink)->Threads(1)->Threads(4)->UseRealTime();

} // namespace
