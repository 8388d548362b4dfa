// JSON frames (serialiser 1): the generic reply body and the functions
// that turn a JSON value into an outgoing frame.
#pragma once

#include <halvoran/modules/websocketsdk/WebSocketNetworkProtobufMessage.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace Halvoran::Modules::WebSocketSDK {

// JSON form {"cont": content, "success": success}.
struct WebSocketJsonResponseMessage {
    std::string content;
    bool success = false;
};

void to_json(nlohmann::json& json, WebSocketJsonResponseMessage const& message);
// Reads both members or throws the JSON library's error, leaving the
// message unchanged.
void from_json(nlohmann::json const& json, WebSocketJsonResponseMessage& message);
bool operator==(WebSocketJsonResponseMessage const& left, WebSocketJsonResponseMessage const& right);
bool operator!=(WebSocketJsonResponseMessage const& left, WebSocketJsonResponseMessage const& right);

// The body in compact form behind the header (class, id and sequence of the
// given header; version 2, serialiser 1, the flags). Throws the JSON
// library's error for a string that is not valid UTF-8.
std::shared_ptr<WebSocketNetworkJsonMessage> Create(WebSocketHeader const& header, nlohmann::json const& body,
                                                    Flags flags);
std::shared_ptr<WebSocketNetworkJsonMessage> Request(WebSocketHeader const& header, nlohmann::json const& body);
std::shared_ptr<WebSocketNetworkJsonMessage> EventMessage(WebSocketHeader const& header, nlohmann::json const& body);
std::shared_ptr<WebSocketNetworkJsonMessage> OkResponse(WebSocketHeader const& header,
                                                        WebSocketJsonResponseMessage message);
std::shared_ptr<WebSocketNetworkJsonMessage> ErrorResponse(WebSocketHeader const& header,
                                                           WebSocketJsonResponseMessage message);

} // namespace Halvoran::Modules::WebSocketSDK
