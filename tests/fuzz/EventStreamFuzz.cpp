// An event stream from the network as the server-sent-events client reads it:
// the body cut into events, each parsed into a record. Cut in pieces
// anywhere, the body gives the same events as in one piece; no event is
// larger than the limit, keeps a line end or a comment line.
#include "network/http/sse/EventStream.h"

#include <qor/protocol/network/http/ServerSentEvent.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qor::protocol::network::http::ServerSentEvent;
using qor::protocol::network::http::sse::EventStream;

constexpr std::size_t Limit = 256;

// The events of `body` fed `step` bytes at a time (all at once for 0), and
// whether the limit stopped it.
std::vector<std::string> Cut(std::string_view body, std::size_t step, bool& tooLarge)
{
    EventStream stream(Limit);
    std::vector<std::string> events;
    tooLarge = false;
    try {
        for (std::size_t at = 0; at < body.size(); at += step == 0 ? body.size() : step)
            stream.Feed(body.substr(at, step == 0 ? body.size() : step), [&](std::string_view text) {
                events.emplace_back(text);
                return true;
            });
    } catch (std::length_error const&) {
        tooLarge = true;
    }
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::size_t const step = data[0] % 16 + 1;
    std::string_view const body(reinterpret_cast<char const*>(data + 1), size - 1);

    bool wholeTooLarge = false;
    bool piecesTooLarge = false;
    auto const whole = Cut(body, 0, wholeTooLarge);
    auto const pieces = Cut(body, step, piecesTooLarge);
    if (whole != pieces || wholeTooLarge != piecesTooLarge)
        __builtin_trap();
    for (auto const& text : whole) {
        if (text.empty() || text.size() > Limit || text.find('\r') != std::string::npos || text.front() == ':' ||
            text.find("\n:") != std::string::npos || text.find("\n\n") != std::string::npos)
            __builtin_trap();
        try {
            auto const event = ServerSentEvent::FromBuffer(text);
            if (!event.HasField(ServerSentEvent::FieldType::Event) && !event.HasField(ServerSentEvent::FieldType::Data) &&
                !event.HasField(ServerSentEvent::FieldType::Id) && !event.HasField(ServerSentEvent::FieldType::Retry))
                __builtin_trap();
        } catch (std::runtime_error const&) {
            // "Invalid data": a block without a known field.
        }
    }
    return 0;
}
