// One received frame: its header, and views of the payload and the
// additional data inside the received buffer, which the message owns.
// Moved, never shared, from the reader to the handler that consumes it, so
// none of its members is synchronised.
#pragma once

#include <halvoran/modules/websocketsdk/WebSocketHeader.h>

#include <boost/beast/core/flat_buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace Halvoran::Modules::WebSocketSDK {

struct WebSocketJsonResponseMessage;

class WebSocketNetworkRequestMessage {
public:
    WebSocketNetworkRequestMessage(WebSocketHeader&& header, boost::beast::flat_buffer&& buffer);
    WebSocketNetworkRequestMessage(WebSocketNetworkRequestMessage&&) noexcept = default;
    WebSocketNetworkRequestMessage& operator=(WebSocketNetworkRequestMessage&&) noexcept = default;

    WebSocketHeader const& Header() const { return m_header; }
    std::size_t DataLength() const { return m_payloadLength; }
    // Null when DataLength() is 0.
    std::uint8_t const* Data() const;
    std::size_t AdditionalDataLength() const { return m_additionalLength; }
    // Null when AdditionalDataLength() is 0.
    std::uint8_t const* AdditionalData() const;
    // Drawn on first use, not for every received message: a version-4 UUID
    // from the system random source. Throws what the generator throws.
    std::string UniqueId() const;
    // The received buffer, given back so that its memory can be reused;
    // the message is empty afterwards.
    boost::beast::flat_buffer TakeBuffer() &&;

    // The payload read as a JSON reply; empty (with an error record) when it
    // cannot be read.
    template <typename T>
    std::optional<T> GetJsonPayloadAs() const;

private:
    WebSocketHeader m_header;
    std::size_t m_payloadOffset = kHeaderSize;
    std::size_t m_payloadLength = 0;
    std::size_t m_additionalOffset = kHeaderSize;
    std::size_t m_additionalLength = 0;
    boost::beast::flat_buffer m_buffer;
    mutable std::string m_uniqueId; // empty until asked for
};

template <>
std::optional<WebSocketJsonResponseMessage>
WebSocketNetworkRequestMessage::GetJsonPayloadAs<WebSocketJsonResponseMessage>() const;

// Decodes the header and moves the buffer into the message; throws
// InvalidWebsocketNetworkHeaderException and then leaves the buffer as it was.
WebSocketNetworkRequestMessage FromBuffer(boost::beast::flat_buffer&& buffer);

} // namespace Halvoran::Modules::WebSocketSDK
