// Device records as they arrive in REST request bodies and stored device
// lists, and the address texts inside them.
#include <halvoran/application/core/DeviceInformation.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    using namespace Halvoran::Application::Core;
    std::string const text(reinterpret_cast<char const*>(data), size);

    // The port comes from the input length times 977; size 70, for example, gives 68390, above the
    // 16-bit port range.
    NetworkAddress const address(text, static_cast<unsigned>(size * 977));
    (void)address.ToString();

    // With exceptions off, malformed text yields a discarded value and ends the input here.
    auto const document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        return 0;
    }
    // A stored device handed to FromJson in a one-element list on every pass.
    DeviceInformation const known("cam1", DeviceType::Onvif, NetworkAddress("10.0.0.1", 80), "u", "stored", 0, {},
                                  Device::EncryptionConfiguration::Disabled, Device::OnvifAuthConfiguration::All,
                                  RtspProtocol::RtspTcp, 0, false);
    // Tries all eight values of the low three bits as DeserializationOptions on the same document.
    for (std::uint32_t options = 0; options < 8; ++options) {
        try {
            auto const device = DeviceInformation::FromJson(
                document, static_cast<DeviceInformation::DeserializationOptions>(options), {known}, "default");
            // What is written reads back to the same record.
            auto const written = nlohmann::json(device);
            // Read back with default options, no known devices and an empty default, so the result
            // rests on the written record alone.
            auto const again = DeviceInformation::FromJson(written, DeviceInformation::DeserializationOptions{}, {}, "");
            // Compares JSON forms rather than records, trapping when the second write differs.
            if (nlohmann::json(again) != written) {
                __builtin_trap();
            }
        } catch (nlohmann::json::exception const&) {
        } catch (std::runtime_error const&) {
        }
    }
    return 0;
}
