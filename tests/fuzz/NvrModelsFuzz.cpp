// The NVR, PTZ, device I/O and Tallow records as they arrive in requests,
// replies and the NVR settings file, and storage-configuration tokens.
#include <halvoran/application/deviceio/IDigitalInputsControl.h>
#include <halvoran/application/deviceio/IRelayOutputsControl.h>
#include <halvoran/application/nvr/NVRConfiguration.h>
#include <halvoran/application/nvr/NVRSettings.h>
#include <halvoran/application/nvr/RestfulChannel.h>
#include <halvoran/application/nvr/RestfulNvrSource.h>
#include <halvoran/application/nvr/RestfulStorage.h>
#include <halvoran/application/ptz/PtzPreset.h>
#include <halvoran/modules/job/RecordingJob.h>
#include <halvoran/modules/tallow/TallowMediaRecords.h>
#include <halvoran/modules/tallow/TallowPtzRecords.h>
#include <halvoran/onvif/OnvifTokens.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

using namespace Halvoran::Application;
using namespace Halvoran::Modules::Tallow;

// Holds one valid document in memory, so the settings object needs no disk.
class MemoryStore : public Core::IEncryptedFileManager {
public:
    void Register(path const&) override {}
    void SetEncryptionKey(std::string const&) override {}
    void DecryptAllFiles() override {}
    // Writes replace the held text, so a later Read returns what the settings last saved.
    void Write(path const&, std::string const& text) override { text_ = text; }
    std::string Read(path const&) override { return text_; }
    Core::EncryptionType GetEncryptionType() const override { return Core::EncryptionType::None; }

private:
    // A Read before any Write gives an empty JSON object.
    std::string text_ = "{}";
};

// Decoding only has to end without crashing; these three exception types are the accepted
// refusals, and the decoded value is dropped.
template <typename T>
void Read(nlohmann::json const& document)
{
    try {
        (void)document.get<T>();
    } catch (nlohmann::json::exception const&) {
    } catch (std::runtime_error const&) {
    } catch (std::out_of_range const&) {
    }
}

// A record that reads writes a document that reads back to the same record.
template <typename T>
void RoundTrip(nlohmann::json const& document)
{
    try {
        // A throw in the second decode is caught like a refusal of the first, so only an unequal
        // result traps.
        auto const first = document.get<T>();
        if (!(nlohmann::json(first).template get<T>() == first)) {
            __builtin_trap();
        }
    } catch (nlohmann::json::exception const&) {
    } catch (std::runtime_error const&) {
    } catch (std::out_of_range const&) {
    }
}

NVR::NVRConfiguration& Settings()
{
    // One configuration serves every input; it is built on first use over a MemoryStore, so no
    // file is touched.
    static NVR::NVRConfiguration configuration(Core::DefaultApplicationConfigurationData{}, "nvr.json",
                                               std::make_shared<MemoryStore>());
    return configuration;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    // The whole input, NUL bytes included, serves alike as token, settings text and JSON.
    std::string const text(reinterpret_cast<char const*>(data), size);
    // A token either maps to a slot, which is discarded, or is refused with
    // TokenConversionException.
    try {
        (void)Halvoran::Onvif::StorageConfigurationTokenToDiskSlot(text);
    } catch (Halvoran::Onvif::TokenConversionException const&) {
    }
    try {
        NVR::FromJson(text, Settings());
    } catch (nlohmann::json::exception const&) {
    } catch (std::runtime_error const&) {
    }
    // This is called after every input, whether or not the load threw, because the configuration
    // lives across inputs.
    Settings().RollbackChanges();

    // This overload, with no callback and exceptions off, marks bad JSON as discarded instead of
    // throwing, so only well-formed documents reach the decoders.
    auto const document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        return 0;
    }
    // These eight types must round-trip to an equal value, so each needs operator== as well as
    // both JSON conversions.
    RoundTrip<DeviceIO::DigitalInput>(document);
    RoundTrip<DeviceIO::DigitalInputOptions>(document);
    RoundTrip<DeviceIO::RelayOutput>(document);
    RoundTrip<DeviceIO::RelayOutputOptions>(document);
    RoundTrip<NVR::RestfulChannel>(document);
    RoundTrip<NVR::RestfulNvrSourceMediaAttributes>(document);
    RoundTrip<NVR::RestfulNvrTrackInformation>(document);
    RoundTrip<Halvoran::Modules::Job::RecordingJob>(document);
    // The remaining types are only decoded, with no round-trip check.
    Read<Ptz::PtzPreset>(document);
    Read<Ptz::PtzVector>(document);
    Read<NVR::RestfulNvrSource>(document);
    Read<NVR::RestfulChannels>(document);
    Read<NVR::RestfulDisks>(document);
    Read<NVR::RestfulArray>(document);
    Read<NVR::RestfulJobs>(document);
    Read<NVR::RestfulNvrSettings>(document);
    Read<TallowMediaSeekRequest>(document);
    Read<TallowMediaPlayRequest>(document);
    Read<TallowMediaSessionRequest>(document);
    Read<TallowMediaDirectionRequest>(document);
    Read<TallowPtzStatus>(document);
    Read<TallowPtzContinuousMoveRequest>(document);
    Read<TallowPtzAbsoluteMoveRequest>(document);
    Read<TallowLiveChannel>(document);
    return 0;
}
