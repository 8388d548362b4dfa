// A text/event-stream body as the server-sent-events client reads it, fed in
// two pieces cut where the input's first byte says. Every event it yields
// has a field, and the cut never changes the events.
#include "network/http/sse/StreamParser.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qor::protocol::network::http::ServerSentEvent;
using qor::protocol::network::http::sse::StreamParser;

std::vector<std::string> Events(std::string_view body, std::size_t cut)
{
    StreamParser parser(4096);
    std::vector<std::string> events;
    auto const keep = [&](ServerSentEvent event) {
        std::string text;
        for (auto type : {ServerSentEvent::FieldType::Event, ServerSentEvent::FieldType::Data,
                          ServerSentEvent::FieldType::Id, ServerSentEvent::FieldType::Retry})
            text += (event.HasField(type) ? "+" + event.GetField(type) : "-") + "|";
        if (text == "-|-|-|-|")
            __builtin_trap();
        events.push_back(text);
    };
    try {
        parser.Feed(body.substr(0, cut), keep);
        parser.Feed(body.substr(cut), keep);
    } catch (std::length_error const&) {
        events.push_back("(too long)");
    }
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::string_view const body(reinterpret_cast<char const*>(data) + 1, size - 1);
    auto const cut = std::min<std::size_t>(data[0], body.size());
    if (Events(body, cut) != Events(body, 0))
        __builtin_trap();
    return 0;
}
