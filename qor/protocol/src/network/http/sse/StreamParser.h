// StreamParser: cuts a text/event-stream body into events as the event-stream
// standard reads it: lines end at CR LF, LF or CR; a blank line ends an
// event; lines starting with ":" are comments; "data" lines are joined with
// LF; the field name must match exactly; "retry" counts only when it is all
// digits; an event without any field is dropped. One event is bounded.
#pragma once

#include "qor/protocol/network/http/ServerSentEvent.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace qor::protocol::network::http::sse {

class StreamParser {
public:
    explicit StreamParser(std::size_t eventLimit) : event_limit_(eventLimit) {}

    // Feeds the next bytes of the body; `onEvent` runs for each completed
    // event. Throws std::length_error when an event outgrows the limit.
    void Feed(std::string_view bytes, std::function<void(ServerSentEvent)> const& onEvent);

private:
    void Line(std::string_view line, std::function<void(ServerSentEvent)> const& onEvent);

    std::size_t event_limit_;
    std::string line_;
    bool after_cr_ = false;
    std::size_t event_size_ = 0;
    std::map<ServerSentEvent::FieldType, std::string> fields_;
};

} // namespace qor::protocol::network::http::sse
