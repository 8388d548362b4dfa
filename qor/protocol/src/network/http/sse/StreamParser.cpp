/*
 * Parses an event-stream body one byte at a time. Feed cuts lines at CR, LF or CRLF and hands each
 * line to Line, which keeps recognized fields in fields_ until a blank line turns them into one
 * ServerSentEvent. event_size_ counts every non-newline byte of the current event, including
 * comments and ignored fields, and is reset at each blank line.
 */
#include "network/http/sse/StreamParser.h"

#include <algorithm>
#include <stdexcept>

namespace qor::protocol::network::http::sse {

void StreamParser::Feed(std::string_view bytes, std::function<void(ServerSentEvent)> const& onEvent)
{
    for (char const c : bytes) {
        // after_cr_ is a member, so a CRLF split between two Feed calls still ends only one line.
        if (c == '\n' && after_cr_) {
            after_cr_ = false; // the LF of a CR LF pair
            continue;
        }
        after_cr_ = c == '\r';
        if (c == '\r' || c == '\n') {
            Line(line_, onEvent);
            line_.clear();
            continue;
        }
        // Names and prefixes count too. With a limit of 10, "data: hello" throws on its eleventh
        // byte.
        if (++event_size_ > event_limit_)
            throw std::length_error("Event larger than " + std::to_string(event_limit_) + " bytes");
        line_ += c;
    }
}

void StreamParser::Line(std::string_view line, std::function<void(ServerSentEvent)> const& onEvent)
{
    using FieldType = ServerSentEvent::FieldType;
    if (line.empty()) {
        if (auto data = fields_.find(FieldType::Data); data != fields_.end())
            data->second.pop_back(); // the LF after the last data line
        event_size_ = 0;
        // A block of only comments or unknown fields leaves fields_ empty and yields no event.
        if (!fields_.empty()) {
            ServerSentEvent event(std::move(fields_));
            fields_.clear();
            onEvent(std::move(event));
        }
        return;
    }
    if (line.front() == ':')
        return;
    auto const colon = line.find(':');
    auto const name = line.substr(0, colon);
    // A line without a colon is all name with an empty value, so a bare "data" adds an empty data
    // line.
    auto value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (value.starts_with(' '))
        value.remove_prefix(1);
    if (name == "data")
        (fields_[FieldType::Data] += value) += '\n';
    else if (name == "event")
        fields_[FieldType::Event] = value;
    else if (name == "id" && value.find('\0') == std::string_view::npos)
        fields_[FieldType::Id] = value;
    else if (name == "retry" && !value.empty() && std::ranges::all_of(value, [](char d) { return d >= '0' && d <= '9'; }))
        fields_[FieldType::Retry] = value;
}

} // namespace qor::protocol::network::http::sse
