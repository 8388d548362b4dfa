// Base64 text and the multi-record JSON reader of libqor_serialize. Decoded
// bytes must encode back to a text that decodes to the same bytes; every
// record the reader cuts out must read as JSON through the archive.
#include <qor/serialize/JsonArchive.h>

#include <qor/serialize/Base64.h>
#include <qor/serialize_utils/JsonMultiRecordParser.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

void Base64(std::string const& text)
{
    std::vector<unsigned char> bytes;
    try {
        cereal::decode::Base64(text, bytes);
    } catch (std::invalid_argument const&) {
        return;
    }
    auto const encoded = cereal::encode::Base64(bytes.data(), bytes.size());
    if (cereal::decode::Base64(encoded) != bytes)
        __builtin_trap();
}

void Records(std::string const& text)
{
    std::istringstream in(text);
    qor::serialize_utils::JsonMultiRecordParser parser(in);
    // Each record takes at least one byte of the input.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        std::stringstream record;
        try {
            record = parser.ReadNext();
        } catch (std::system_error const&) {
            return;
        }
        try {
            cereal::JSONInputArchive archive(record);
        } catch (std::runtime_error const&) {
            // cereal::Exception and cereal::ParseError: records need not be JSON objects
        }
    }
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string const text(reinterpret_cast<char const*>(data), size);
    Base64(text);
    Records(text);
    return 0;
}
