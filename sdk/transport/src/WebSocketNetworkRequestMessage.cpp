/*
 * Wraps a received buffer as a request. The header is decoded from the front of the buffer, the
 * payload follows it, and any bytes after the payload are additional data. FromBuffer decodes the
 * header and then constructs the request, and the constructor checks the lengths. Data,
 * AdditionalData and GetJsonPayloadAs read from the held buffer until TakeBuffer hands it back.
 */
#include <halvoran/modules/websocketsdk/WebSocketNetworkRequestMessage.h>

#include <halvoran/application/core/LogRecord.h>
#include <halvoran/modules/websocketsdk/WebSocketJsonMessages.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <sstream>

namespace Halvoran::Modules::WebSocketSDK {

namespace {

std::uint8_t const* Bytes(boost::beast::flat_buffer const& buffer)
{
    return static_cast<std::uint8_t const*>(buffer.data().data());
}

} // namespace

WebSocketNetworkRequestMessage::WebSocketNetworkRequestMessage(WebSocketHeader&& header,
                                                               boost::beast::flat_buffer&& buffer)
    : m_header(header),
      m_payloadLength(header.MessageLength),
      m_additionalOffset(kHeaderSize + header.MessageLength),
      m_buffer(std::move(buffer))
{
    auto const received = m_buffer.size();
    // Never read past the received bytes, whatever the header claims.
    if (received < kHeaderSize + m_payloadLength) {
        throw InvalidWebsocketNetworkHeaderException("Invalid MessageLength");
    }
    // Example: with kHeaderSize + 120 bytes received and a MessageLength of 100, the last 20 bytes
    // are additional data, starting at kHeaderSize + 100.
    m_additionalLength = received - kHeaderSize - m_payloadLength;
}

// The id is random and is made on the first call. Every later call returns the same string.
std::string WebSocketNetworkRequestMessage::UniqueId() const
{
    if (m_uniqueId.empty()) {
        m_uniqueId = boost::uuids::to_string(boost::uuids::random_generator()());
    }
    return m_uniqueId;
}

// Callable only on an rvalue. The lengths are zeroed so that Data and AdditionalData return
// nullptr once the buffer is gone.
boost::beast::flat_buffer WebSocketNetworkRequestMessage::TakeBuffer() &&
{
    m_payloadLength = 0;
    m_additionalLength = 0;
    return std::move(m_buffer);
}

std::uint8_t const* WebSocketNetworkRequestMessage::Data() const
{
    return m_payloadLength == 0 ? nullptr : Bytes(m_buffer) + m_payloadOffset;
}

std::uint8_t const* WebSocketNetworkRequestMessage::AdditionalData() const
{
    return m_additionalLength == 0 ? nullptr : Bytes(m_buffer) + m_additionalOffset;
}

template <>
std::optional<WebSocketJsonResponseMessage>
WebSocketNetworkRequestMessage::GetJsonPayloadAs<WebSocketJsonResponseMessage>() const
{
    static constexpr char const* kTypeName = "N8Halvoran7Modules12WebSocketSDK28WebSocketJsonResponseMessageE";
    // An empty payload becomes an empty string, which fails to parse, so the call logs and returns
    // nullopt.
    std::string const text = m_payloadLength == 0
                                 ? std::string()
                                 : std::string(reinterpret_cast<char const*>(Data()), m_payloadLength);
    try {
        WebSocketJsonResponseMessage message;
        from_json(nlohmann::json::parse(text), message);
        return message;
    } catch (nlohmann::json::exception const& error) {
        Application::Core::WriteLogRecord(Application::Core::QZLS_ERROR, [&] {
            return std::string("GetJsonPayloadAs<") + kTypeName + "> error parsing json: " + error.what() +
                   ". JSON data: \"" + text + "\"";
        });
    } catch (std::exception const& error) {
        Application::Core::WriteLogRecord(Application::Core::QZLS_ERROR, [&] {
            std::ostringstream out;
            out << "GetJsonPayloadAs<" << kTypeName << "> error handling message data: " << error.what()
                << ". Message header: " << m_header << ", data length: " << m_payloadLength;
            return out.str();
        });
    }
    return std::nullopt;
}

WebSocketNetworkRequestMessage FromBuffer(boost::beast::flat_buffer&& buffer)
{
    // DecodeHeader rejects a bad sync byte, zero byte or version. The constructor then rejects a
    // length that runs past the received bytes.
    auto header = DecodeHeader(Bytes(buffer), buffer.size());
    return WebSocketNetworkRequestMessage(std::move(header), std::move(buffer));
}

} // namespace Halvoran::Modules::WebSocketSDK
