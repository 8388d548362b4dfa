#pragma once
// Text form of a WebSocket API message for log records, with secrets blanked.
//
// Some messages carry credentials (a device's password, a private key, a
// certificate-store session token). Code that writes a message's text form
// into a log record calls ToLogString instead of DebugString, so that these
// values never reach a log. Payloads packed into google.protobuf.Any are
// blanked as well. Thread safety: as DebugString; the message is only read.

#include <string>
#include <string_view>

#include <google/protobuf/message.h>

namespace Halvoran::WebSocketApi {

// What a blanked value reads as in the text form.
inline constexpr std::string_view kHiddenValue = "<hidden>";

// True for the full field names ("Halvoran.WebSocketApi.DeviceInformation.password")
// whose values are secret.
bool IsSecretField(std::string_view fullFieldName);

// DebugString of a copy of message whose non-empty secret fields read kHiddenValue.
std::string ToLogString(google::protobuf::Message const& message);

}  // namespace Halvoran::WebSocketApi
