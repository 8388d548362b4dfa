/*
 * Builds and parses the fixed binary header that comes before each websocket message, and turns
 * command ids into readable names for logs. EncodeHeader writes the fields at fixed offsets in
 * big-endian order. DecodeHeader reads them back from the same offsets after it checks the sync
 * byte, the zero byte and the version. There is one name table per command class, indexed by
 * command id, and Named joins a class prefix to the table entry, falling back to Unknown.
 */
#include <halvoran/modules/websocketsdk/WebSocketHeader.h>

#include <array>
#include <ostream>
#include <string_view>

namespace Halvoran::Modules::WebSocketSDK {

namespace {

// Writes value big-endian into out[0..3], so 0x01020304 becomes the bytes 01 02 03 04. out must
// have room for four bytes.
void PutU32(std::uint8_t* out, std::uint32_t value)
{
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

// Reads four bytes big-endian, the inverse of PutU32. Each byte is widened to 32 bits before
// shifting, so in[0] << 24 is done in unsigned arithmetic.
std::uint32_t GetU32(std::uint8_t const* in)
{
    return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) | (std::uint32_t{in[2]} << 8) | in[3];
}

// Returns prefix, then "::", then the table entry for id. It gives Unknown when id is past the end
// of the table or the entry is empty. For example, Named("PtzCommands", kPtzNames, 3) gives
// PtzCommands::GotoPreset, while ids 0 and 10 both give PtzCommands::Unknown.
template <std::size_t N>
std::string Named(std::string_view prefix, std::array<std::string_view, N> const& names, std::uint16_t id)
{
    std::string text(prefix);
    text += "::";
    text += id < N && !names[id].empty() ? names[id] : std::string_view("Unknown");
    return text;
}

// Each table is indexed by command id within its class. Index 0 is left empty, so id 0 always
// prints as Unknown.
constexpr std::array<std::string_view, 7> kDeviceNames{
    "", "HasDevice", "GetDevice", "GetDevices", "GetDeviceCount", "CreateDevice", "RemoveDevice"};
constexpr std::array<std::string_view, 10> kPtzNames{"",         "PtzSupported",   "GetPresets",
                                                     "GotoPreset", "GotoHome",     "AbsoluteMove",
                                                     "RelativeMove", "ContinuousMove", "Stop", "GetStatus"};
constexpr std::array<std::string_view, 5> kEventNames{"", "GetSupportedEvents", "RegisterForEvents",
                                                      "UnregisterForEvents", "OnEvent"};
// Ids 6 (pushed media) and 16 (channel list) have no name of their own.
constexpr std::array<std::string_view, 22> kMediaNames{"",
                                                       "CreateRecordingChannel",
                                                       "DisposeRecordingChannel",
                                                       "RecordingMediaPacket",
                                                       "CreatePlaybackChannel",
                                                       "DisposePlaybackChannel",
                                                       "",
                                                       "Play",
                                                       "Seek",
                                                       "Pause",
                                                       "ChangeSpeed",
                                                       "ChangeDirection",
                                                       "CreateTimelineQuery",
                                                       "DisposeTimelineQuery",
                                                       "TimelinePacket",
                                                       "TimelineQueryComplete",
                                                       "",
                                                       "StartQuery",
                                                       "GetAvailableLiveChannels",
                                                       "StartLiveChannel",
                                                       "StopLiveChannel",
                                                       "LiveMediaPacket"};
// Also reached for CommandClass::Tallow through ToString(TallowCommands). Id 7 has an empty entry,
// so it prints as Unknown.
constexpr std::array<std::string_view, 28> kTallowNames{"",
                                                        "GetAvailableProfiles",
                                                        "StartChannel",
                                                        "MediaPacket",
                                                        "GetMediaAttributes",
                                                        "ReceiveProxyQuery",
                                                        "StopChannel",
                                                        "",
                                                        "CreatePlaybackChannel",
                                                        "DisposePlaybackChannel",
                                                        "PlaybackMediaPacket",
                                                        "RequestGop",
                                                        "Seek",
                                                        "ChangeDirection",
                                                        "CreateTimelineQuery",
                                                        "DisposeTimelineQuery",
                                                        "TimelinePacket",
                                                        "TimelineQueryComplete",
                                                        "TimelineQueryComplete",
                                                        "GetPlaybackChannelStartTime",
                                                        "GetPlaybackChannelEndTime",
                                                        "GetAvailableLiveChannels",
                                                        "GetPlaybackChannelLocalStartTime",
                                                        "GetPlaybackChannelLocalEndTime",
                                                        "PlayMedia",
                                                        "GetMedia",
                                                        "SyncEvents",
                                                        "OnEvent"};
constexpr std::array<std::string_view, 2> kMiscNames{"", "GetApiVersion"};

} // namespace

// Lays out bytes 0 to 15 in this order: the sync byte, a zero byte, the 4-byte message length, the
// version, the 4-byte sequence, the command class, the 2-byte command id, the serialiser and the
// flags. Multi-byte fields are big-endian. The length comes from messageLength, not from
// header.MessageLength. bytes{} leaves any further header bytes zero.
std::array<std::uint8_t, kHeaderSize> EncodeHeader(WebSocketHeader const& header, std::uint32_t messageLength,
                                                   std::uint8_t serialiser, Flags flags)
{
    std::array<std::uint8_t, kHeaderSize> bytes{};
    bytes[0] = kSyncByte;
    bytes[1] = 0;
    PutU32(&bytes[2], messageLength);
    // The version byte is always written as 2, which is the highest value DecodeHeader accepts.
    bytes[6] = 2;
    PutU32(&bytes[7], header.MessageSequence);
    bytes[11] = static_cast<std::uint8_t>(header.CommandClass);
    bytes[12] = static_cast<std::uint8_t>(header.CommandId >> 8);
    bytes[13] = static_cast<std::uint8_t>(header.CommandId);
    bytes[14] = serialiser;
    bytes[15] = flags;
    return bytes;
}

// The checks run in this order: size, sync byte, zero byte, version. A short buffer is therefore
// rejected before any byte is read. Each failure throws InvalidWebsocketNetworkHeaderException.
// The payload length is compared with the received bytes only for HeaderCheck::WithLength.
WebSocketHeader DecodeHeader(std::uint8_t const* data, std::size_t size, HeaderCheck check)
{
    if (size < kHeaderSize) {
        throw InvalidWebsocketNetworkHeaderException("Invalid buffer");
    }
    if (data[0] != kSyncByte) {
        throw InvalidWebsocketNetworkHeaderException("Invalid SyncByte");
    }
    if (data[1] != 0) {
        throw InvalidWebsocketNetworkHeaderException("Invalid ZeroByte");
    }
    // Versions 0, 1 and 2 all pass; 3 and above throw.
    if (data[6] > 2) {
        throw InvalidWebsocketNetworkHeaderException("Invalid Version");
    }
    WebSocketHeader header;
    header.MessageLength = GetU32(&data[2]);
    header.Version = data[6];
    header.MessageSequence = GetU32(&data[7]);
    // The class byte is cast without a range check. ToString maps values outside the known classes
    // to CommandClass::Unknown.
    header.CommandClass = static_cast<CommandClass>(data[11]);
    header.CommandId = static_cast<std::uint16_t>((data[12] << 8) | data[13]);
    header.SerialiserType = data[14];
    header.Flags = data[15];
    // The payload must lie inside the received bytes.
    if (check == HeaderCheck::WithLength && header.MessageLength > size - kHeaderSize) {
        // Example: with size equal to kHeaderSize + 100, a MessageLength of 100 passes and 101
        // throws. size is at least kHeaderSize by this point, so the subtraction cannot wrap.
        throw InvalidWebsocketNetworkHeaderException("Invalid MessageLength");
    }
    return header;
}

std::string ToString(TallowCommands command)
{
    return Named("TallowCommands", kTallowNames, static_cast<std::uint16_t>(command));
}

// Picks the name table by class. Tallow ids go through the TallowCommands overload, so both entry
// points give the same text. A class outside the switch yields CommandClass::Unknown.
std::string ToString(CommandClass commandClass, std::uint16_t commandId)
{
    switch (commandClass) {
    case CommandClass::Device:
        return Named("DeviceCommands", kDeviceNames, commandId);
    case CommandClass::Ptz:
        return Named("PtzCommands", kPtzNames, commandId);
    case CommandClass::Event:
        return Named("EventCommands", kEventNames, commandId);
    case CommandClass::Media:
        return Named("MediaCommands", kMediaNames, commandId);
    case CommandClass::Tallow:
        return ToString(static_cast<TallowCommands>(commandId));
    case CommandClass::Misc:
        return Named("MiscCommands", kMiscNames, commandId);
    }
    return "CommandClass::Unknown";
}

// The one-byte fields are widened with unsigned{} so they print as numbers rather than as
// characters.
std::ostream& operator<<(std::ostream& stream, WebSocketHeader const& header)
{
    return stream << "SyncByte: " << unsigned{header.SyncByte} << ", ZeroByte: " << unsigned{header.ZeroByte}
                  << ", MessageLength: " << header.MessageLength << ", Version: " << unsigned{header.Version}
                  << ", MessageSequence: " << header.MessageSequence
                  << ", CommandClass: " << unsigned{static_cast<std::uint8_t>(header.CommandClass)}
                  << ", CommandId: " << header.CommandId << ", SerialiserType: " << unsigned{header.SerialiserType}
                  << ", Flags: " << unsigned{header.Flags};
}

} // namespace Halvoran::Modules::WebSocketSDK
