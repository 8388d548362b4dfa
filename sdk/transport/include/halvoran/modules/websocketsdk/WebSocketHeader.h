// The 16-byte header that opens every frame between the SDK and the
// recorder, its command classes and the names of their command ids.
//
// Wire layout, big-endian: sync byte 0x24, zero byte, message length (4),
// version, sequence (4), command class, command id (2), serialiser, flags.
// The payload of `MessageLength` bytes follows; every byte after it is
// additional data. Plain values; nothing here locks.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>

namespace Halvoran::Modules::WebSocketSDK {

enum class CommandClass : std::uint8_t {
    Device = 1,
    Ptz = 2,
    Event = 3,
    Media = 4,
    Tallow = 5,
    Misc = 7,
};

enum class TallowCommands : std::uint16_t {};

using Flags = std::uint8_t;

inline constexpr std::uint8_t kSyncByte = 0x24;
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::uint8_t kProtobufSerialiser = 2;
inline constexpr std::uint8_t kJsonSerialiser = 1;

// In memory, host order; copied whole.
struct WebSocketHeader {
    std::uint8_t SyncByte = kSyncByte;
    std::uint8_t ZeroByte = 0;
    std::uint8_t Version = 2;
    WebSocketSDK::CommandClass CommandClass{};
    std::uint8_t SerialiserType = 0;
    WebSocketSDK::Flags Flags = 0;
    std::uint16_t CommandId = 0;
    std::uint32_t MessageLength = 0;
    std::uint32_t MessageSequence = 0;
};

class InvalidWebsocketNetworkHeaderException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the header's class, id and sequence with the given length,
// serialiser and flags, version 2.
std::array<std::uint8_t, kHeaderSize> EncodeHeader(WebSocketHeader const& header, std::uint32_t messageLength,
                                                   std::uint8_t serialiser, Flags flags);

enum class HeaderCheck { WithLength, FieldsOnly };

// Reads the header of a received message of `size` bytes; throws
// InvalidWebsocketNetworkHeaderException "Invalid buffer", "Invalid
// SyncByte", "Invalid ZeroByte", "Invalid Version", or "Invalid
// MessageLength" when the payload would reach past the received bytes
// (not tested with FieldsOnly, for a header read on its own).
WebSocketHeader DecodeHeader(std::uint8_t const* data, std::size_t size,
                             HeaderCheck check = HeaderCheck::WithLength);

// "MediaCommands::Play" and so on; never fails.
std::string ToString(CommandClass commandClass, std::uint16_t commandId);
std::string ToString(TallowCommands command);

// "SyncByte: 36, ZeroByte: 0, MessageLength: ..., Flags: 0".
std::ostream& operator<<(std::ostream& stream, WebSocketHeader const& header);

} // namespace Halvoran::Modules::WebSocketSDK
