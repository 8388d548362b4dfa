// Load, validation and save of an NVR settings document with 1,000 sources,
// beside the JSON library parsing and writing the same text.
#include <halvoran/application/core/AES256XTSEncryptedFileManager.h>
#include <halvoran/application/core/Filesystem.h>
#include <halvoran/application/nvr/NVRConfiguration.h>
#include <halvoran/application/nvr/NVRSettings.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace Halvoran::Application;

// The number of sources in the benchmark document; all byte counts scale with it.
constexpr int SOURCES = 1000;

std::string Document()
{
    NVR::RestfulNvrSettings settings;
    settings.array_mode = "Basalt Mirror";
    settings.reap_time_ms = 0;
    settings.index_mode = "SourceTime";
    settings.rtsp_server_settings = {128, 16};
    settings.website_settings.enabled = false;
    for (int i = 0; i < SOURCES; ++i) {
        auto const device = "cam" + std::to_string(i);
        NVR::RestfulNvrSource source;
        source.address = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ":554";
        source.type = Core::DeviceType::Onvif;
        source.available_profiles_v2 = {{device + "/main", {device + "/main/h264/0", device + "/main/aac/0"}},
                                        {device + "/sub", {device + "/sub/h264/0"}}};
        source.digital_inputs = {{"io/" + device + "/1", "1a2b3c4d"}};
        source.relay_outputs = {{"io/" + device + "/r1", "5e6f7a8b"}};
        settings.available_sources.push_back(std::move(source));
    }
    // The text is built once, through the same JSON conversion that BM_ReadAndWriteRecords
    // measures.
    return nlohmann::json(settings).dump();
}

// A settings object over a file of its own in a temporary folder.
struct Fixture {
    // The document is written to the file before NVRConfiguration is constructed with that path.
    // Default member initializers run before this body, so text is already filled in here.
    Fixture()
    {
        char pattern[] = "/tmp/nvrbenchXXXXXX";
        folder = mkdtemp(pattern);
        path = folder / "nvr.json";
        std::ofstream(path) << text;
        configuration = std::make_unique<NVR::NVRConfiguration>(
            Core::DefaultApplicationConfigurationData{}, path.string(),
            std::make_shared<Core::AES256XTSEncryptedFileManager>(std::make_shared<Core::Filesystem>()));
    }
    // Removes the temporary folder together with the file that the commits kept rewriting.
    ~Fixture() { std::filesystem::remove_all(folder); }

    std::string const text = Document();
    std::filesystem::path folder;
    std::filesystem::path path;
    std::unique_ptr<NVR::NVRConfiguration> configuration;
};

Fixture& Shared()
{
    // Built on the first call and then shared by every benchmark. Each benchmark calls Shared()
    // before its timing loop, so the setup cost is never measured.
    static Fixture fixture;
    return fixture;
}

void BM_JsonParseAndDump(benchmark::State& state)
{
    auto const& text = Shared().text;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text).dump());
    }
    // Counting the document's bytes on every pass makes the throughput figures of the parsing
    // benchmarks comparable with one another.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_JsonParseAndDump);

// Parse, read every source, validate and compare with the object's values.
void BM_LoadAndValidate(benchmark::State& state)
{
    auto& fixture = Shared();
    for (auto _ : state) {
        // Runs against the shared configuration object with the same text on every pass.
        benchmark::DoNotOptimize(NVR::FromJson(fixture.text, *fixture.configuration));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fixture.text.size()));
}
BENCHMARK(BM_LoadAndValidate);

// Read the document's records and write them back as text.
void BM_ReadAndWriteRecords(benchmark::State& state)
{
    auto const& text = Shared().text;
    for (auto _ : state) {
        // A full round trip through the typed records, as opposed to the generic JSON tree
        // measured in BM_JsonParseAndDump.
        auto const settings = nlohmann::json::parse(text).get<NVR::RestfulNvrSettings>();
        benchmark::DoNotOptimize(nlohmann::json(settings).dump());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadAndWriteRecords);

// A change committed: the document written through the store.
void BM_CommitToFile(benchmark::State& state)
{
    auto& configuration = *Shared().configuration;
    bool enabled = false;
    for (auto _ : state) {
        // Alternating the value makes every commit carry a change: true on odd passes, false on
        // even ones.
        enabled = !enabled;
        configuration.SetWebSiteConfig({enabled});
        // No byte count is set here, so only the time per commit is reported.
        configuration.CommitChanges();
    }
}
BENCHMARK(BM_CommitToFile);

} // namespace
