// A received binary frame: the 16-byte header, the payload and additional
// data it describes, the JSON reply form, and the log form of the protobuf
// message a media frame carries.
#include <halvoran/modules/websocketsdk/WebSocketJsonMessages.h>
#include <halvoran/modules/websocketsdk/WebSocketNetworkRequestMessage.h>
#include <halvoran/websocketapi/LogString.h>
#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include "RecordingLog.h"

#include <boost/asio/buffer.hpp>

#include <cstddef>
#include <cstdint>
#include <numeric>

namespace {

// The platform log the SDK writes its warnings to, discarding them.
class DiscardingLog : public store_testing::RecordingLog {
public:
    void Write(std::string const&, Halvoran::Application::Core::QzLogSeverity) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    using namespace Halvoran::Modules::WebSocketSDK;
    static store_testing::ScopedPlatformLog const log(std::make_shared<DiscardingLog>());
    boost::beast::flat_buffer buffer;
    auto const target = buffer.prepare(size);
    boost::asio::buffer_copy(target, boost::asio::buffer(data, size));
    buffer.commit(size);
    try {
        DecodeHeader(data, size, HeaderCheck::FieldsOnly);
    } catch (InvalidWebsocketNetworkHeaderException const&) {
    }
    std::optional<WebSocketNetworkRequestMessage> message;
    try {
        message.emplace(FromBuffer(std::move(buffer)));
    } catch (InvalidWebsocketNetworkHeaderException const&) {
        return 0;
    }
    // Every byte the message claims must be readable.
    auto const* payload = message->Data();
    auto const* extra = message->AdditionalData();
    volatile auto sum = std::accumulate(payload, payload + message->DataLength(), 0u) +
                        std::accumulate(extra, extra + message->AdditionalDataLength(), 0u);
    (void)sum;
    ToString(message->Header().CommandClass, message->Header().CommandId);
    message->GetJsonPayloadAs<WebSocketJsonResponseMessage>();
    Halvoran::WebSocketApi::MediaPacket packet;
    if (packet.ParseFromArray(payload, static_cast<int>(message->DataLength())))
        Halvoran::WebSocketApi::ToLogString(packet);
    return 0;
}
