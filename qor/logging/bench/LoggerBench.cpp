// Records per second into a log file, beside spdlog's asynchronous file
// logger writing the same line, and the cost of a record filtered out.
#include "qor/logging/Logger.h"
#include "qor/logging/Outputter.h"
#include "qor/logging/outputter/Disk.h"

#include <benchmark/benchmark.h>
#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

// Counted by the replaced operator new in AllocationCount.cpp.
extern std::atomic<long> allocations;

namespace {

// Each run starts with an empty directory of its own under the temp directory, so files from
// earlier runs do not add to the work.
std::filesystem::path BenchDir(std::string const& name)
{
    auto const dir = std::filesystem::temp_directory_path() / ("qor-logging-bench-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

qor::logging::Logger const& FileLogger()
{
    // As a static local, the outputter is installed and the logger built once, on first use, even
    // when several benchmark threads call in at the same time.
    static qor::logging::Logger const logger = [] {
        qor::logging::SetOutputter(qor::logging::outputter::Disk(BenchDir("qor").string(), 2, 1ul << 30));
        return qor::logging::Logger(qor::logging::Name("bench.file"), qor::logging::Level::Trace);
    }();
    return logger;
}

std::shared_ptr<spdlog::logger> SpdlogFileLogger()
{
    static std::shared_ptr<spdlog::logger> const logger = [] {
        // spdlog gets one worker thread that drains a queue of 1 << 20 (1048576) messages.
        spdlog::init_thread_pool(1 << 20, 1);
        auto logger = spdlog::create_async<spdlog::sinks::basic_file_sink_mt>(
            "bench.file", (BenchDir("spdlog") / "log.txt").string());
        // This pattern makes spdlog lines take the same time|level|name|message shape as the qor
        // default line.
        logger->set_pattern("%Y-%m-%dT%H:%M:%S%z|%l|%n|%v");
        logger->set_level(spdlog::level::trace);
        return logger;
    }();
    return logger;
}

void QorFile(benchmark::State& state)
{
    auto const& logger = FileLogger();
    std::string const user = "operator";
    for (auto _ : state)
        logger.Log(qor::logging::Level::Info, "request %0% from %1% took %2% ms", state.iterations(), user, 12);
    // Counting one item per iteration makes the report show records per second; with UseRealTime
    // the rate is measured against wall time across all threads.
    state.SetItemsProcessed(state.iterations());
}
// The benchmark runs once on a single thread and once with four threads logging to the same
// logger.
BENCHMARK(QorFile)->Threads(1)->Threads(4)->UseRealTime();

void SpdlogAsyncFile(benchmark::State& state)
{
    auto const logger = SpdlogFileLogger();
    std::string const user = "operator";
    for (auto _ : state)
        logger->info("request {} from {} took {} ms", state.iterations(), user, 12);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SpdlogAsyncFile)->Threads(1)->Threads(4)->UseRealTime();

void QorFilteredOut(benchmark::State& state)
{
    // Debug is 2 and the lowest level of this set is Error, 16; under the default filter 2 >= 16
    // fails, so every record is rejected.
    qor::logging::Logger const logger(qor::logging::Name("bench.filtered"), qor::logging::Level::Error);
    std::string const user = "operator";
    // The counter difference covers only the timed loop; kAvgIterations divides it by the number
    // of iterations, so any allocation per filtered record shows above zero.
    long const before = allocations.load();
    for (auto _ : state)
        logger.Log(qor::logging::Level::Debug, "request %0% from %1%", state.iterations(), user);
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(QorFilteredOut);

void SpdlogFilteredOut(benchmark::State& state)
{
    auto const logger = SpdlogFileLogger();
    // This run raises the shared spdlog logger to error and puts it back to trace at the end,
    // because SpdlogAsyncFile uses the same static instance.
    logger->set_level(spdlog::level::err);
    std::string const user = "operator";
    long const before = allocations.load();
    for (auto _ : state)
        logger->debug("request {} from {}", state.iterations(), user);
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
    logger->set_level(spdlog::level::trace);
}
BENCHMARK(SpdlogFilteredOut);

} // namespace
