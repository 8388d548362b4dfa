/*
 * Tests the splitter for server-sent events: whatever pieces the bytes arrive in, it must yield
 * the same events, cut at blank lines, with comment lines dropped, line ends turned into LF and
 * each event's size bounded. Cut feeds its pieces to one stream and collects every event text the
 * callback receives.
 */
#include "network/http/sse/EventStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::protocol::network::http::sse {
namespace {

using Texts = std::vector<std::string>;

// The callback returns true to ask for more; an event still unfinished when the pieces run out is
// not reported.
Texts Cut(std::vector<std::string_view> const& pieces, std::size_t limit = 1024)
{
    EventStream stream(limit);
    Texts events;
    for (auto piece : pieces)
        stream.Feed(piece, [&](std::string_view text) {
            events.emplace_back(text);
            return true;
        });
    return events;
}

TEST(EventStream, CutsEventsAtBlankLinesWhereverThePiecesEnd)
{
    struct Case {
        char const* name;
        std::string text;
        Texts events;
    };
    Case const cases[] = {
        {"LF", "data: a\nid: 1\n\ndata: b\n\n", {"data: a\nid: 1", "data: b"}},
        {"CRLF", "data: a\r\nid: 1\r\n\r\ndata: b\r\n\r\n", {"data: a\nid: 1", "data: b"}},
        {"CR", "data: a\rid: 1\r\rdata: b\r\r", {"data: a\nid: 1", "data: b"}},
        {"mixed line ends", "data: a\r\n\rdata: b\n\r\n", {"data: a", "data: b"}},
        {"comments dropped", ": hi\ndata: a\n: there\n\n", {"data: a"}},
        {"comment-only block is no event", ": keep-alive\n\n:\n\ndata: b\n\n", {"data: b"}},
        {"several blank lines", "\n\n\r\ndata: a\n\n\n\n", {"data: a"}},
        {"unfinished event waits", "data: a\n\ndata: b\n", {"data: a"}},
        {"CR then LF is one line end", "data: a\r\n\r\n", {"data: a"}},
        {"spaces are not blank", "data: a\n \n\n", {"data: a\n "}},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Cut({row.text}), row.events);
        // Every split into three pieces is tried, empty ones included, so a CR at the end of one
        // piece followed by an LF at the start of the next must still count as one line end; a
        // 10-byte text gives 11 × 12 / 2 = 66 splits.
        for (std::size_t i = 0; i <= row.text.size(); ++i) {
            for (std::size_t j = i; j <= row.text.size(); ++j) {
                std::string_view const text(row.text);
                EXPECT_EQ(Cut({text.substr(0, i), text.substr(i, j - i), text.substr(j)}), row.events)
                    << "cut at " << i << " and " << j;
            }
        }
    }
}

TEST(EventStream, OneEventIsBounded)
{
    // With a limit of 9, "data: 123" is exactly 9 bytes and passes, and "data: 1234" is 10 and
    // throws; the line ends that close an event are not counted.
    EXPECT_EQ(Cut({"data: 12\n\n", "data: 123\n\n"}, 9), (Texts{"data: 12", "data: 123"}));
    EXPECT_THROW(Cut({"data: 1234\n\n"}, 9), std::length_error);
    // Lines of one event count together; a finished event frees its room.
    EXPECT_THROW(Cut({"id: 1\n", "id: 2\n\n"}, 9), std::length_error);
}

TEST(EventStream, StopsWhenTheCallbackSaysSo)
{
    EventStream stream(1024);
    Texts events;
    // Returning false after the first event makes Feed return false, and the second complete event
    // in the same piece is never delivered.
    bool const more = stream.Feed("data: a\n\ndata: b\n\n", [&](std::string_view text) {
        events.emplace_back(text);
        return false;
    });
    EXPECT_FALSE(more);
    EXPECT_EQ(events, Texts{"data: a"});
}

} // namespace
} // namespace qor::protocol::network::http::sse
