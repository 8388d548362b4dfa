// What a client's read buffer holds, without reading it through the
// WebSocket stream: where the upgrade response's header ends and whether it
// switches protocols, where each frame ends, and whether a whole binary
// message waits at the front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Halvoran::Application::Core::FrameScan {

// A frame header, once it is all there.
struct Header {
    std::size_t size = 0;
    std::uint64_t payload = 0;
    unsigned opcode = 0;
    bool final = false;
    bool plain = false; // no reserved bits, unmasked, length in its shortest form
};

// False while `bytes` holds less than the whole header.
bool ParseHeader(std::span<unsigned char const> bytes, Header& header);

enum class Front {
    Message, // a whole binary message
    Partial, // the start of one, or nothing yet
    Other,   // anything else: text, control frames, anything the stream must check
};

struct Scan {
    Front front = Front::Other;
    std::size_t bytes = 0;     // Message: its frames' bytes
    std::size_t payload = 0;   // Message: its payload bytes
    std::size_t frameRest = 0; // Partial: bytes its last frame still lacks, if known
};

// The message at the front of `bytes`. It counts only with binary frames
// that end with the last, nothing masked or reserved, lengths in their
// shortest form, at most `maxPayload` payload bytes and at most `maxBytes`
// bytes in all.
Scan ScanMessage(std::span<unsigned char const> bytes, std::size_t maxPayload, std::size_t maxBytes);

// Writes the payload of the Message `scan` found in `bytes` to `out`, which
// has room for scan.payload bytes.
void CopyPayload(std::span<unsigned char const> bytes, Scan const& scan, unsigned char* out);

// Follows an HTTP response's header, byte by byte.
class ResponseHeader {
public:
    // Takes bytes up to the end of the header; returns how many it took.
    std::size_t Feed(std::span<unsigned char const> bytes);
    bool Complete() const noexcept { return m_endMatched == 4; }
    // Whether the status line, as far as it has come, says 101.
    bool SwitchesProtocols() const noexcept;

private:
    int m_endMatched = 0; // bytes of "\r\n\r\n" matched
    char m_status[13] = {}; // "HTTP/1.1 101 "
    std::size_t m_statusSize = 0;
};

} // namespace Halvoran::Application::Core::FrameScan
