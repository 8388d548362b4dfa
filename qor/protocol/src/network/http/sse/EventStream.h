// EventStream: cuts the body of a "text/event-stream" into the text of each
// event, as the bytes arrive in pieces of any size.
//
// Lines end in LF, CRLF or a lone CR (a CRLF split between two pieces counts
// once); a blank line ends an event; lines that begin with ':' are comments
// and dropped. An event's text is its lines joined by LF; blocks of comments
// only give no event. One event is bounded: a text that would grow beyond
// `limit` bytes throws std::length_error.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qor::protocol::network::http::sse {

class EventStream {
public:
    explicit EventStream(std::size_t limit) : limit_(limit) {}

    // Calls `onEvent(std::string_view text)` for each event that `bytes`
    // completes, until it returns false; returns false then.
    template <typename OnEvent>
    bool Feed(std::string_view bytes, OnEvent&& onEvent);

private:
    template <typename OnEvent>
    bool EndLine(OnEvent& onEvent);

    std::size_t limit_;
    // The event's finished lines, each ended by LF, then the current line.
    std::string event_;
    std::size_t line_start_ = 0;
    bool after_cr_ = false;
};

template <typename OnEvent>
bool EventStream::Feed(std::string_view bytes, OnEvent&& onEvent)
{
    while (!bytes.empty()) {
        if (after_cr_) {
            after_cr_ = false;
            if (bytes.front() == '\n') {
                bytes.remove_prefix(1);
                continue;
            }
        }
        auto const end = bytes.find_first_of("\r\n");
        auto const piece = bytes.substr(0, end);
        // The line ends inside an event count, the one before the blank line not.
        if (!piece.empty() && event_.size() + piece.size() > limit_)
            throw std::length_error("Event larger than " + std::to_string(limit_) + " bytes");
        event_.append(piece);
        if (end == std::string_view::npos)
            return true;
        after_cr_ = bytes[end] == '\r';
        bytes.remove_prefix(end + 1);
        if (!EndLine(onEvent))
            return false;
    }
    return true;
}

template <typename OnEvent>
bool EventStream::EndLine(OnEvent& onEvent)
{
    if (event_.size() == line_start_) {
        if (event_.empty())
            return true;
        event_.pop_back();
        bool const more = onEvent(std::string_view(event_));
        event_.clear();
        line_start_ = 0;
        return more;
    }
    if (event_[line_start_] == ':') {
        event_.resize(line_start_);
    } else {
        event_.push_back('\n');
        line_start_ = event_.size();
    }
    return true;
}

} // namespace qor::protocol::network::http::sse
