// The server's Digest challenge, as the login reads it and answers it.
#include <halvoran/web/digest/Digest.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    using namespace Halvoran::Web::Digest;
    std::string const text(reinterpret_cast<char const*>(data), size);
    DigestInfo info;
    try {
        info = Helpers::ProcessDigestInfo(text);
    } catch (std::out_of_range const&) {
        return 0;
    }
    info.username = "admin";
    info.cnonce = "0a4f113b";
    info.nc = "00000001";
    info.response = Helpers::CalculateDigestResponse(info, "admin", "secret", "GET", "/WSNvrLink");
    try {
        auto const answer = Helpers::BuildDigestAnswer(info);
        // The answer must not carry fields the challenge smuggled in.
        if (answer.find('\n') != std::string::npos || answer.find('\r') != std::string::npos)
            __builtin_trap();
    } catch (std::invalid_argument const&) {
    }
    return 0;
}
