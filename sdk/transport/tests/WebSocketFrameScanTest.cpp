/*
 * Checks the frame scanner against byte strings built here the way a server writes WebSocket
 * frames. ScanMessage decides whether the front of a buffer is a whole binary message, a message
 * still arriving, or anything else. CopyPayload gathers the payload of a found message across its
 * fragments. ResponseHeader is fed the HTTP reply to the upgrade request, either whole or a byte
 * at a time. It must stop at the blank line and report whether the status is 101.
 */
#include "WebSocketFrameScan.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace Halvoran::Application::Core::FrameScan;
using Bytes = std::vector<unsigned char>;

// A frame as a server writes it: first byte, length in the form asked for
// (0: shortest, 2 or 8 length bytes), optional mask key, payload of 'p's.
Bytes Frame(unsigned char first, std::uint64_t length, int lengthBytes = 0, bool masked = false)
{
    if (lengthBytes == 0) {
        // Shortest form: a length under 126 sits in the second byte, up to 0xffff takes 2 extra
        // bytes, and above that 8. So 300 gives 2 bytes and 70000 gives 8.
        lengthBytes = length < 126 ? 0 : length <= 0xffff ? 2 : 8;
    }
    // In the second byte, 0x80 marks a mask and the low seven bits hold either the length itself
    // or 126/127, which say that 2 or 8 length bytes follow.
    Bytes frame{first, static_cast<unsigned char>((masked ? 0x80 : 0) |
                                                  (lengthBytes == 0 ? length : lengthBytes == 2 ? 126 : 127))};
    // Length bytes go most significant first: 300 with 2 bytes pushes 0x01 and then 0x2c.
    for (int i = lengthBytes - 1; i >= 0; --i) {
        frame.push_back(static_cast<unsigned char>(length >> (8 * i)));
    }
    if (masked) {
        // The four key bytes follow the length; the payload after them is still written as 'p's.
        frame.insert(frame.end(), {1, 2, 3, 4});
    }
    frame.insert(frame.end(), static_cast<std::size_t>(length), 'p');
    return frame;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (auto const& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// By the WebSocket framing rules, 0x80 is the final-fragment bit and the low bits are the opcode.
// So kBinary is a whole binary frame, kBinaryFirst opens a fragmented one, kContinuation carries
// on and kLast ends it.
constexpr unsigned char kBinary = 0x82;
constexpr unsigned char kBinaryFirst = 0x02;
constexpr unsigned char kContinuation = 0x00;
constexpr unsigned char kLast = 0x80;

TEST(WebSocketFrameScan, FindsWholeBinaryMessagesAndNothingElse)
{
    struct Case {
        char const* name;
        Bytes bytes;
        Front front;
        std::size_t messageBytes;
        std::size_t payload;
        std::size_t frameRest;
    };
    // The three frames are 12, 304 and 2 bytes: 318 in all, carrying the 310 payload bytes the
    // fragments case expects.
    auto const fragmented = Join({Frame(kBinaryFirst, 10), Frame(kContinuation, 300), Frame(kLast, 0)});
    auto arriving = Frame(kBinary, 300);
    // Keeps the 4 header bytes and 200 of the 300 payload bytes, so 100 bytes of the frame are
    // still to come, which is the expected frameRest.
    arriving.resize(arriving.size() - 100);
    Case const cases[] = {
        {"short binary", Join({Frame(kBinary, 5), Frame(0x81, 3)}), Front::Message, 7, 5, 0},
        {"empty binary", Frame(kBinary, 0), Front::Message, 2, 0, 0},
        {"16-bit length", Frame(kBinary, 300), Front::Message, 304, 300, 0},
        {"64-bit length", Frame(kBinary, 70000), Front::Message, 70010, 70000, 0},
        {"fragments", fragmented, Front::Message, fragmented.size(), 310, 0},
        {"nothing yet", {}, Front::Partial, 0, 0, 0},
        {"half a header", {kBinary, 126, 1}, Front::Partial, 0, 0, 0},
        {"payload on its way", arriving, Front::Partial, 0, 0, 100},
        {"last fragment on its way", Join({Frame(kBinaryFirst, 10)}), Front::Partial, 0, 0, 0},
        {"text", Frame(0x81, 3), Front::Other, 0, 0, 0},
        {"ping", Frame(0x89, 0), Front::Other, 0, 0, 0},
        {"close", Frame(0x88, 2), Front::Other, 0, 0, 0},
        {"continuation first", Frame(kLast, 3), Front::Other, 0, 0, 0},
        {"ping between fragments", Join({Frame(kBinaryFirst, 3), Frame(0x89, 0), Frame(kLast, 3)}), Front::Other, 0,
         0, 0},
        {"binary inside fragments", Join({Frame(kBinaryFirst, 3), Frame(kBinary, 3)}), Front::Other, 0, 0, 0},
        {"masked", Frame(kBinary, 3, 0, true), Front::Other, 0, 0, 0},
        {"reserved bit", Frame(kBinary | 0x40, 3), Front::Other, 0, 0, 0},
        {"16-bit length of a short payload", Frame(kBinary, 100, 2), Front::Other, 0, 0, 0},
        {"64-bit length of a 16-bit payload", Frame(kBinary, 300, 8), Front::Other, 0, 0, 0},
        {"64-bit length with the top bit", {kBinary, 127, 0x80, 0, 0, 0, 0, 1, 0, 0}, Front::Other, 0, 0, 0},
        {"over the payload limit", Frame(kBinary, 100001), Front::Other, 0, 0, 0},
        {"fragments over the payload limit", Join({Frame(kBinaryFirst, 60000), Frame(kLast, 60000)}), Front::Other,
         0, 0, 0},
        // 200,001 bytes announced, none of them here yet.
        {"over the gathering limit", Bytes{kBinary, 127, 0, 0, 0, 0, 0, 3, 0x0d, 0x41}, Front::Other, 0, 0, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // 100000 bounds a message's payload and 200000 bounds what may be gathered. The limit
        // cases go one past these: 100001 payload bytes, two 60000-byte fragments, and an
        // announced 200001.
        auto const scan = ScanMessage(c.bytes, 100000, 200000);
        EXPECT_EQ(scan.front, c.front);
        // Counts are compared only where the front kind gives them meaning: bytes and payload for
        // a whole message, frameRest for a partial one.
        if (c.front == Front::Message) {
            EXPECT_EQ(scan.bytes, c.messageBytes);
            EXPECT_EQ(scan.payload, c.payload);
        }
        if (c.front == Front::Partial) {
            EXPECT_EQ(scan.frameRest, c.frameRest);
        }
    }
}

TEST(WebSocketFrameScan, CopiesThePayloadOfEveryFragment)
{
    // Offsets: the first frame's payload sits at 2-3, the empty continuation at 4-5, and the last
    // fragment's header at 6-7 with its payload at 8-10. A separate binary frame follows.
    auto bytes = Join({Frame(kBinaryFirst, 2), Frame(kContinuation, 0), Frame(kLast, 3), Frame(kBinary, 1)});
    bytes[2] = 'a';
    bytes[3] = 'b';
    bytes[8] = 'c';
    auto const scan = ScanMessage(bytes, 1000, 3000);
    ASSERT_EQ(scan.front, Front::Message);
    std::string payload(scan.payload, '\0');
    CopyPayload(bytes, scan, reinterpret_cast<unsigned char*>(payload.data()));
    // "abcpp" is 2 bytes from the first fragment, none from the empty one and 3 from the last. The
    // trailing frame is a message of its own and is left out.
    EXPECT_EQ(payload, "abcpp");
}

TEST(WebSocketFrameScan, ResponseHeaderEndsAtTheBlankLineAndNamesItsStatus)
{
    struct Case {
        std::string text;
        std::size_t headerSize;
        bool switches;
    };
    // The 101 reply is 56 bytes up to and including the blank line, and the frame after it is not
    // taken. "1010" is not status 101. A lone \r before a line end does not keep the header from
    // ending at the following blank line.
    Case const cases[] = {
        {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n\x81\x01x", 56, true},
        {"HTTP/1.1 400 Bad Request\r\nContent-Length: 1\r\n\r\nx", 47, false},
        {"HTTP/1.1 1010\r\n\r\n", 17, false},
        {"HTTP/1.1 101\r\r\n\r\n", 17, true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes const bytes(c.text.begin(), c.text.end());
        // Whole, and a byte at a time.
        ResponseHeader whole;
        EXPECT_EQ(whole.Feed(bytes), c.headerSize);
        EXPECT_TRUE(whole.Complete());
        EXPECT_EQ(whole.SwitchesProtocols(), c.switches);
        ResponseHeader pieces;
        std::size_t taken = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Once the header is complete, further one-byte feeds take nothing, so the sum equals
            // the header size.
            taken += pieces.Feed(std::span(bytes).subspan(i, 1));
        }
        EXPECT_EQ(taken, c.headerSize);
        EXPECT_EQ(pieces.SwitchesProtocols(), c.switches);
    }
    ResponseHeader open;
    // This status line has a single line end: every byte is taken, but without the blank line the
    // header stays open.
    Bytes const start{'H', 'T', 'T', 'P', '/', '1', '.', '1', ' ', '1', '0', '1', '\r', '\n'};
    EXPECT_EQ(open.Feed(start), start.size());
    EXPECT_FALSE(open.Complete());
}

} // namespace
