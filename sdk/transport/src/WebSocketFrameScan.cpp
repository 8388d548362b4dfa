/*
 * Recognises a whole binary WebSocket message at the front of a client's read buffer directly from
 * raw bytes, and follows the HTTP upgrade response header. ScanMessage walks frame headers with
 * ParseHeader, accepts only plain binary and continuation frames within the size limits, and
 * reports Message, Partial or Other. CopyPayload then walks the same frames again to gather their
 * payloads. ResponseHeader is fed bytes up to the blank line and keeps the first 13 for the status
 * check.
 */
#include "WebSocketFrameScan.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Halvoran::Application::Core::FrameScan {

namespace {

constexpr unsigned char kFin = 0x80;
constexpr unsigned char kReservedBits = 0x70;
constexpr unsigned char kOpcodeBits = 0x0f;
constexpr unsigned char kMaskBit = 0x80;
constexpr unsigned kContinuationOpcode = 0x0;
constexpr unsigned kBinaryOpcode = 0x2;
constexpr char kHeaderEnd[] = "\r\n\r\n";

} // namespace

bool ParseHeader(std::span<unsigned char const> bytes, Header& header)
{
    if (bytes.size() < 2) {
        return false;
    }
    unsigned const shortLength = bytes[1] & 0x7f;
    bool const masked = (bytes[1] & kMaskBit) != 0;
    // Example: a second byte of 0x7e (126) means a 2-byte big-endian length, so an unmasked header
    // is 4 bytes.
    std::size_t const lengthBytes = shortLength == 126 ? 2 : shortLength == 127 ? 8 : 0;
    header.size = 2 + lengthBytes + (masked ? 4 : 0);
    if (bytes.size() < header.size) {
        return false;
    }
    header.payload = shortLength;
    if (lengthBytes != 0) {
        header.payload = 0;
        for (std::size_t i = 0; i < lengthBytes; ++i) {
            header.payload = (header.payload << 8) | bytes[2 + i];
        }
    }
    // 16-bit lengths must be at least 126, and 64-bit ones above 0xffff with the top bit clear. A
    // 100-byte payload written in 2-byte form is therefore not plain.
    bool const shortest = lengthBytes == 0 || (lengthBytes == 2 && header.payload >= 126) ||
                          (lengthBytes == 8 && header.payload > 0xffff && header.payload >> 63 == 0);
    header.opcode = bytes[0] & kOpcodeBits;
    header.final = (bytes[0] & kFin) != 0;
    header.plain = (bytes[0] & kReservedBits) == 0 && !masked && shortest;
    return true;
}

Scan ScanMessage(std::span<unsigned char const> bytes, std::size_t maxPayload, std::size_t maxBytes)
{
    Scan scan;
    std::size_t position = 0;
    std::uint64_t payload = 0;
    for (bool first = true;; first = false) {
        Header header;
        if (!ParseHeader(bytes.subspan(position), header)) {
            // Partial with frameRest 0 means even the header is incomplete, so the remaining
            // length is unknown.
            scan.front = Front::Partial;
            return scan;
        }
        // The first frame must be binary and later ones continuation frames. Subtracting from
        // maxPayload avoids overflowing the running payload sum.
        if (!header.plain || header.opcode != (first ? kBinaryOpcode : kContinuationOpcode) ||
            header.payload > maxPayload - payload || header.payload > maxBytes) {
            return scan;
        }
        payload += header.payload;
        auto const end = position + header.size + header.payload;
        // A frame running past maxBytes makes the front Other, even before all of its bytes have
        // arrived.
        if (end > maxBytes) {
            return scan;
        }
        if (end > bytes.size()) {
            scan.front = Front::Partial;
            // Example: a frame ending at byte 1000 in a 600-byte buffer gives a frameRest of 400.
            scan.frameRest = static_cast<std::size_t>(end - bytes.size());
            return scan;
        }
        position = static_cast<std::size_t>(end);
        if (header.final) {
            scan.front = Front::Message;
            scan.bytes = position;
            scan.payload = static_cast<std::size_t>(payload);
            return scan;
        }
    }
}

void CopyPayload(std::span<unsigned char const> bytes, Scan const& scan, unsigned char* out)
{
    for (std::size_t position = 0; position < scan.bytes;) {
        Header header;
        // The span is limited to scan.bytes, and the frames are unmasked, so payloads are copied
        // as they are.
        ParseHeader(bytes.subspan(position, scan.bytes - position), header);
        auto const payload = static_cast<std::size_t>(header.payload);
        if (payload != 0) { // an empty message may have nowhere to go
            std::memcpy(out, bytes.data() + position + header.size, payload);
            out += payload;
        }
        position += header.size + payload;
    }
}

std::size_t ResponseHeader::Feed(std::span<unsigned char const> bytes)
{
    std::size_t taken = 0;
    // Feeding stops at the header's end, and the frame bytes after it are left to the caller.
    while (taken < bytes.size() && !Complete()) {
        char const c = static_cast<char>(bytes[taken++]);
        if (m_statusSize < sizeof m_status) {
            m_status[m_statusSize++] = c;
        }
        // A mismatching '\r' restarts the match at 1, so "\r\n\r\r\n\r\n" still completes.
        m_endMatched = c == kHeaderEnd[m_endMatched] ? m_endMatched + 1 : c == '\r' ? 1 : 0;
    }
    return taken;
}

bool ResponseHeader::SwitchesProtocols() const noexcept
{
    // "HTTP/1.1 101", then the reason or the line's end.
    return m_statusSize == sizeof m_status && std::string_view(m_status, 5) == "HTTP/" &&
           std::string_view(m_status + 8, 4) == " 101" && (m_status[12] == ' ' || m_status[12] == '\r');
}

} // namespace Halvoran::Application::Core::FrameScan
