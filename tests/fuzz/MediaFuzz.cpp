// Media type names and target paths as they arrive in requests and replies.
#include <halvoran/application/core/MediaType.h>
#include <halvoran/application/core/QzMediaSinkTarget.h>
#include <halvoran/application/core/QzMediaSourceTarget.h>
#include <halvoran/application/core/QzTarget.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    using namespace Halvoran::Application::Core;
    using Names = MediaAttributesHelpers;
    std::string const text(reinterpret_cast<char const*>(data), size);
    // A recognised type must come back as itself from its own name; unknown is left out of this
    // round trip.
    auto const type = Names::ToMediaType(text);
    if (type != MediaType::unknown && Names::ToMediaType(Names::FromMediaType(type)) != type)
        __builtin_trap();
    // The results are discarded: these lookups only have to not fail for any type or text, unknown
    // included.
    Names::MediaTypeToMajorType(type);
    Names::ToMediaMajor(text);
    try {
        // The same text is read as a JSON document; parse errors and refused conversions both
        // arrive as nlohmann::json::exception.
        nlohmann::json::parse(text).get<MediaType>();
    } catch (nlohmann::json::exception const&) {
    }
    try {
        // This conversion can also throw std::runtime_error, which is accepted as a refusal too.
        nlohmann::json::parse(text).get<CryptographicHashAlgorithm>();
    } catch (nlohmann::json::exception const&) {
    } catch (std::runtime_error const&) {
    }

    std::ostringstream out;
    // Each target type parses the same raw text in its constructor; the accessors below must cope
    // with whatever parts were found there, none included.
    QzTarget const target(text, true);
    QzRemoteTarget const remote(text);
    QzMediaSourceTarget const source(text);
    QzMediaSourceDeviceTarget const device(text);
    QzMediaSourcePlaybackTarget const playback(text);
    QzMediaSourceQueryTarget const query(text);
    QzMediaSinkDeviceTarget const sink(text);
    QzMediaSinkRecordingTarget const recording(text, true);
    out << target << target.GetTarget(1, 0) << remote.GetLocalTarget() << source.GetSourceAddressTarget(true)
        << source.GetInputAddressTarget() << source.GetModuleAddressTarget(false) << device.GetInputID()
        << device.GetProfileName() << playback.GetChannelID() << query << sink.GetOutputID()
        << sink.GetSinkAddressTarget() << recording.GetChannelID();
    return 0;
}
