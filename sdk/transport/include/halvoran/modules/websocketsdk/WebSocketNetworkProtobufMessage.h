// Outgoing frames: a protobuf message or a JSON text behind the 16-byte
// header, written as a gather of two buffers. Immutable after construction.
#pragma once

#include <halvoran/application/core/IWebSocketSession.h>
#include <halvoran/modules/websocketsdk/WebSocketHeader.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace google::protobuf {
class Message;
}

namespace Halvoran::Modules::WebSocketSDK {

class WebSocketNetworkProtobufMessage : public Application::Core::IWebSocketResponse {
public:
    // Takes class, id and sequence from the header; writes version 2,
    // serialiser 2 and flags 0. Keeps no reference to either argument.
    WebSocketNetworkProtobufMessage(WebSocketHeader const& header, google::protobuf::Message const& message);
    std::vector<boost::asio::const_buffer> const& Buffers() const override { return m_buffers; }

private:
    std::array<std::uint8_t, kHeaderSize> m_header;
    std::vector<std::uint8_t> m_payload;
    std::vector<boost::asio::const_buffer> m_buffers;
};

class WebSocketNetworkJsonMessage : public Application::Core::IWebSocketResponse {
public:
    WebSocketNetworkJsonMessage(std::array<std::uint8_t, kHeaderSize>&& header, std::string&& text);
    std::vector<boost::asio::const_buffer> const& Buffers() const override { return m_buffers; }

private:
    std::array<std::uint8_t, kHeaderSize> m_header;
    std::string m_text;
    std::vector<boost::asio::const_buffer> m_buffers;
};

} // namespace Halvoran::Modules::WebSocketSDK
