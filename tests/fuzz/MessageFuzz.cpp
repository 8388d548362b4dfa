// Every message of the WebSocket API message set decoded from outside bytes
// (the first byte picks the message type) and written in its log form, whose
// secret fields must never show their values.
#include <halvoran/websocketapi/LogString.h>
#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    auto const* file = Halvoran::WebSocketApi::MediaPacket::descriptor()->file();
    auto const* type = file->message_type(data[0] % file->message_type_count());
    std::unique_ptr<google::protobuf::Message> message(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
    if (!message->ParseFromArray(data + 1, static_cast<int>(size - 1)))
        return 0;
    auto const text = Halvoran::WebSocketApi::ToLogString(*message);
    // A secret of this message type, set at the top level, reads as hidden.
    auto const* reflection = message->GetReflection();
    for (int i = 0; i < type->field_count(); ++i) {
        auto const* field = type->field(i);
        if (field->type() != google::protobuf::FieldDescriptor::TYPE_STRING || field->is_repeated() ||
            !Halvoran::WebSocketApi::IsSecretField(field->full_name()))
            continue;
        auto const value = reflection->GetString(*message, field);
        if (!value.empty() && text.find(field->name() + ": \"" + value + "\"") != std::string::npos)
            __builtin_trap();
    }
    return 0;
}
