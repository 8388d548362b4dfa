// Encrypted Write + Read of a 4 KiB settings file through the file store.
// Nothing is cached, so each operation reads the salts and rebuilds its keys.
#include <halvoran/application/core/AES256XTSEncryptedFileManager.h>
#include <halvoran/application/core/Filesystem.h>
#include <halvoran/application/core/ILog.h>

#include <benchmark/benchmark.h>

#include <boost/filesystem/operations.hpp>

namespace {
namespace core = Halvoran::Application::Core;
namespace fs = boost::filesystem;

void BM_EncryptedWriteRead4KiB(benchmark::State& state)
{
    fs::path const directory = fs::temp_directory_path() / fs::unique_path("store-bench-%%%%-%%%%");
    fs::create_directories(directory);
    fs::path const previous = fs::current_path();
    fs::current_path(directory);
    {
        core::AES256XTSEncryptedFileManager store(std::make_shared<core::Filesystem>());
        // A key record as a key change leaves it, without needing the platform log.
        fs::create_directories("Config/Security/Encryption/Inputs");
        core::Filesystem().VerifiedFileWrite("Config/Security/Encryption/Inputs/ec_key", store.EncryptPassKey("bench"));
        std::string const text(4096, 'x');
        for (auto _ : state) {
            store.Write("Config/settings.json", text);
            benchmark::DoNotOptimize(store.Read("Config/settings.json"));
        }
    }
    fs::current_path(previous);
    fs::remove_all(directory);
}
BENCHMARK(BM_EncryptedWriteRead4KiB)->Unit(benchmark::kMillisecond);

} // namespace
