/*
 * Holds outgoing messages as an encoded header plus a payload, exposed as a two-part buffer list
 * for a gathered write. The protobuf message serialises into a byte vector sized up front. The
 * JSON message keeps the text it is given.
 */
#include <halvoran/modules/websocketsdk/WebSocketNetworkProtobufMessage.h>

#include <google/protobuf/message.h>

namespace Halvoran::Modules::WebSocketSDK {

namespace {

std::vector<boost::asio::const_buffer> TwoBuffers(void const* header, void const* payload, std::size_t size)
{
    // A zero-length payload gets a null pointer of size 0, so no pointer into empty storage is
    // passed on.
    return {boost::asio::const_buffer(header, kHeaderSize),
            boost::asio::const_buffer(size == 0 ? nullptr : payload, size)};
}

} // namespace

// m_payload is sized from ByteSizeLong first, so SerializeToArray writes exactly that many bytes
// and the header length matches.
WebSocketNetworkProtobufMessage::WebSocketNetworkProtobufMessage(WebSocketHeader const& header,
                                                                 google::protobuf::Message const& message)
    : m_payload(message.ByteSizeLong())
{
    m_header = EncodeHeader(header, static_cast<std::uint32_t>(m_payload.size()), kProtobufSerialiser, 0);
    if (!m_payload.empty()) {
        message.SerializeToArray(m_payload.data(), static_cast<int>(m_payload.size()));
    }
    // m_buffers points into this object's own m_header and m_payload storage.
    m_buffers = TwoBuffers(m_header.data(), m_payload.data(), m_payload.size());
}

WebSocketNetworkJsonMessage::WebSocketNetworkJsonMessage(std::array<std::uint8_t, kHeaderSize>&& header,
                                                         std::string&& text)
    : m_header(header), m_text(std::move(text)), m_buffers(TwoBuffers(m_header.data(), m_text.data(), m_text.size()))
{
}

} // namespace Halvoran::Modules::WebSocketSDK
