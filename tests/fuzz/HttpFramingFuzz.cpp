// What the HTTP client makes of a response header from the network: the
// parsed header and the body size it then reads. A size is never above the
// limit, and a header that carries no body gives 0.
#include "network/http/client/BodySize.h"

#include <qor/container/Buffer.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    using namespace qor::protocol::network::http;
    std::unique_ptr<response::Header> header;
    try {
        header = std::make_unique<response::Header>(response::Header::Parse(
            std::make_shared<qor::container::Buffer>(std::string(reinterpret_cast<char const*>(data), size))));
    } catch (std::exception const&) {
        return 0;
    }
    constexpr std::uint64_t limit = 1 << 20;
    for (auto const method : {request::Method::Get, request::Method::Head}) {
        try {
            auto const body = client::BodySize(method, *header, limit);
            if (body > limit || (method == request::Method::Head && body != 0))
                __builtin_trap();
        } catch (std::runtime_error const&) {
        }
    }
    return 0;
}
