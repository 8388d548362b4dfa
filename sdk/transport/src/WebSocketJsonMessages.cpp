/*
 * Converts the JSON response record to and from nlohmann::json and wraps JSON bodies as network
 * messages. Create dumps the body to text, encodes a header whose length is the size of that text,
 * and pairs the two. Request, EventMessage and both response helpers all go through Create with
 * zero flags.
 */
#include <halvoran/modules/websocketsdk/WebSocketJsonMessages.h>

namespace Halvoran::Modules::WebSocketSDK {

void to_json(nlohmann::json& json, WebSocketJsonResponseMessage const& message)
{
    json = nlohmann::json{{"cont", message.content}, {"success", message.success}};
}

void from_json(nlohmann::json const& json, WebSocketJsonResponseMessage& message)
{
    // Both fields are read into locals before either is stored. A missing key or a wrong type
    // throws from at() or get() and leaves message unchanged.
    auto content = json.at("cont").get<std::string>();
    auto const success = json.at("success").get<bool>();
    message.content = std::move(content);
    message.success = success;
}

bool operator==(WebSocketJsonResponseMessage const& left, WebSocketJsonResponseMessage const& right)
{
    return left.content == right.content && left.success == right.success;
}

bool operator!=(WebSocketJsonResponseMessage const& left, WebSocketJsonResponseMessage const& right)
{
    return !(left == right);
}

std::shared_ptr<WebSocketNetworkJsonMessage> Create(WebSocketHeader const& header, nlohmann::json const& body,
                                                    Flags flags)
{
    // The length in the header is the byte size of the dumped text, which is exactly the payload
    // the message sends.
    std::string text = body.dump();
    auto bytes = EncodeHeader(header, static_cast<std::uint32_t>(text.size()), kJsonSerialiser, flags);
    return std::make_shared<WebSocketNetworkJsonMessage>(std::move(bytes), std::move(text));
}

std::shared_ptr<WebSocketNetworkJsonMessage> Request(WebSocketHeader const& header, nlohmann::json const& body)
{
    return Create(header, body, 0);
}

std::shared_ptr<WebSocketNetworkJsonMessage> EventMessage(WebSocketHeader const& header, nlohmann::json const& body)
{
    // Built exactly as a request is, through the same path with the same flags.
    return Request(header, body);
}

// message is taken by value, so setting success here leaves the caller's copy untouched.
// ErrorResponse does the same with false.
std::shared_ptr<WebSocketNetworkJsonMessage> OkResponse(WebSocketHeader const& header,
                                                        WebSocketJsonResponseMessage message)
{
    message.success = true;
    return Create(header, nlohmann::json(message), 0);
}

std::shared_ptr<WebSocketNetworkJsonMessage> ErrorResponse(WebSocketHeader const& header,
                                                           WebSocketJsonResponseMessage message)
{
    message.success = false;
    return Create(header, nlohmann::json(message), 0);
}

} // namespace Halvoran::Modules::WebSocketSDK
