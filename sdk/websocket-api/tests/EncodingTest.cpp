// Wire encodings of the message set: byte-exact forms, decoding back, and
// Debian's protoc reading our bytes with nothing but WebSocketApi.proto.
#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include "WireBytes.h"

#include "testing/TempDirTest.h"

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace wsapi = Halvoran::WebSocketApi;
using google::protobuf::Message;
using wsapi_test::Bytes;
using wsapi_test::Encode;
using wsapi_test::Hex;

// Takes the filler as a std::function<void(T&)> so each row can pass a generic [](auto& m) lambda
// once T is given explicitly. It builds a default T, lets the lambda set fields, and hands the
// result back as a base Message pointer so every row has one type.
template <typename T>
std::unique_ptr<Message> Make(std::function<void(T&)> fill) {
    auto message = std::make_unique<T>();
    fill(*message);
    return message;
}

// The largest millisecond time the SDK's default play asks for, in nanoseconds.
constexpr std::uint64_t kDefaultPlayEndNs = 18446744073709ULL * 1000000ULL;

// One byte-exact case. build makes a new message on each call, so the two encoding tests each get
// their own instance. hex is the expected encoding as space-separated hex pairs, turned into raw
// bytes by Bytes.
struct EncodingRow {
    char const* what;
    std::function<std::unique_ptr<Message>()> build;
    char const* hex;
};

// A function-local static, so the table is built once, on first use, and both encoding tests then
// share it through a const reference.
std::vector<EncodingRow> const& EncodingRows() {
    static std::vector<EncodingRow> const rows = {
        // Devices: the SDK's own registration and withdrawal.
        {"CreateDeviceRequest as the SDK registers itself",
         [] {
             return Make<wsapi::CreateDeviceRequest>([](auto& m) {
                 // mutable_device marks the sub-message present, so the device is written even
                 // when few of its fields are set.
                 auto* device = m.mutable_device();
                 device->set_id("sdk-01");
                 device->mutable_net_address()->set_ip("192.0.2.7");
                 // 10000 needs fourteen bits, so it takes a two-byte varint: the low seven bits
                 // come first with the continuation bit set.
                 device->mutable_net_address()->set_port(10000);
                 device->set_type(wsapi::DT_SDK);
             });
         },
         "0A 1A 0A 06 73 64 6B 2D 30 31 12 0E 0A 09 31 39 32 2E 30 2E 32 2E 37 10 90 4E 18 09"},
        {"RemoveDeviceRequest by id",
         [] { return Make<wsapi::RemoveDeviceRequest>([](auto& m) { m.set_id("sdk-01"); }); },
         "0A 06 73 64 6B 2D 30 31"},
        {"CreateDeviceRequest with an empty device",
         [] { return Make<wsapi::CreateDeviceRequest>([](auto& m) { m.mutable_device(); }); }, "0A 00"},
        {"HasDeviceResponse present false is written",
         [] {
             // The row expects set_present(false) to still put a field on the wire, which only
             // happens while the field tracks presence. A schema change that drops that tracking
             // breaks this row.
             return Make<wsapi::HasDeviceResponse>([](auto& m) {
                 m.set_success(true);
                 m.set_present(false);
             });
         },
         "08 01 10 00"},
        {"GetDeviceCountResponse count 0 is written",
         [] {
             // As with present above, a count of zero that was set explicitly is expected on the
             // wire rather than left out.
             return Make<wsapi::GetDeviceCountResponse>([](auto& m) {
                 m.set_success(true);
                 m.set_device_count(0);
             });
         },
         "08 01 10 00"},
        {"DeviceInformation with DS_OFFLINE and EC_DISABLED writes neither",
         [] {
             // Unlike the booleans above, these enumerations set to their zero values are expected
             // to write nothing.
             return Make<wsapi::DeviceInformation>([](auto& m) {
                 m.set_status(wsapi::DS_OFFLINE);
                 m.set_encryption(wsapi::EC_DISABLED);
             });
         },
         ""},
        {"DeviceInformation with an empty latest_errors",
         [] { return Make<wsapi::DeviceInformation>([](auto& m) { m.mutable_latest_errors(); }); }, "4A 00"},
        {"DeviceInformation with type 42, outside DeviceType",
         [] { return Make<wsapi::DeviceInformation>([](auto& m) { m.set_type(wsapi::DeviceType(42)); }); },
         "18 2A"},
        {"CreateDeviceResponse with success false only", [] { return std::make_unique<wsapi::CreateDeviceResponse>(); },
         ""},

        // Media channels.
        {"GetMediaChannelsRequest", [] { return std::make_unique<wsapi::GetMediaChannelsRequest>(); }, ""},
        {"DisposePlaybackChannelRequest", [] { return std::make_unique<wsapi::DisposePlaybackChannelRequest>(); }, ""},
        {"GetMediaChannelsResponse with an empty channels_list",
         [] {
             // mutable_channels_list alone makes an empty but present list. The next row leaves it
             // out and so gets a shorter encoding.
             return Make<wsapi::GetMediaChannelsResponse>([](auto& m) {
                 m.set_success(true);
                 m.mutable_channels_list();
             });
         },
         "08 01 12 00"},
        {"GetMediaChannelsResponse with no content",
         [] { return Make<wsapi::GetMediaChannelsResponse>([](auto& m) { m.set_success(true); }); }, "08 01"},
        {"CreateRecordingChannelRequest leaves sink_id off the wire",
         [] {
             // sink_id is never set, so nothing for it appears between source_id and media_type.
             return Make<wsapi::CreateRecordingChannelRequest>([](auto& m) {
                 m.set_device_id("d");
                 m.set_source_id("s");
                 m.set_media_type(wsapi::MT_VIDEO_H264);
             });
         },
         "0A 01 64 12 01 73 18 01"},
        {"MediaChannel keeps an empty track",
         [] {
             return Make<wsapi::MediaChannel>([](auto& m) {
                 // The largest uint64 needs 64 bits, and at seven bits per varint byte that takes
                 // ten bytes.
                 m.set_recording_end_time(std::numeric_limits<std::uint64_t>::max());
                 m.add_tracks("a");
                 // An empty string in a repeated field is still written as a zero-length entry, so
                 // the element count survives the round trip.
                 m.add_tracks("");
             });
         },
         "18 FF FF FF FF FF FF FF FF FF 01 2A 01 61 2A 00"},

        // Media commands: the default play writes only sync source and end time.
        {"MediaPlayCommand of the default play options",
         [] {
             // The expected bytes hold only sync source and end time, so the MD_NONE and MRC_NONE
             // setters must leave nothing on the wire.
             return Make<wsapi::MediaPlayCommand>([](auto& m) {
                 m.set_sync_source(7);
                 // 18446744073709 times one million stays 551615 below the uint64 maximum, so the
                 // product never wraps. It still needs the full ten-byte varint.
                 m.set_end_time_as_ns_since_epoch(kDefaultPlayEndNs);
                 m.set_direction(wsapi::MD_NONE);
                 m.set_rate_control(wsapi::MRC_NONE);
             });
         },
         "08 07 18 C0 AA DE FF FF FF FF FF FF 01"},
        {"MediaPlayCommand backward with rate control",
         [] {
             return Make<wsapi::MediaPlayCommand>([](auto& m) {
                 m.set_sync_source(1);
                 // One thousand milliseconds is 10^9 nanoseconds. That lies between 2^28 and 2^35,
                 // so it takes a five-byte varint.
                 m.set_start_time_as_ns_since_epoch(1000ULL * 1000000ULL);
                 m.set_direction(wsapi::MD_BACKWARD);
                 m.set_rate_control(wsapi::MRC_ENABLED);
             });
         },
         "08 01 10 80 94 EB DC 03 20 02 28 01"},
        {"MediaSeekCommand to time 0",
         [] { return Make<wsapi::MediaSeekCommand>([](auto& m) { m.set_sync_source(7); }); }, "08 07"},
        {"MediaPauseCommand pause",
         [] { return Make<wsapi::MediaPauseCommand>([](auto& m) { m.set_pause(wsapi::MPS_PAUSE); }); }, "08 01"},
        {"MediaSpeedCommand of speed -1",
         [] { return Make<wsapi::MediaSpeedCommand>([](auto& m) { m.set_speed(static_cast<std::uint32_t>(-1)); }); },
         "08 FF FF FF FF 0F"},
        {"MediaDirectionCommand backward",
         [] { return Make<wsapi::MediaDirectionCommand>([](auto& m) { m.set_direction(wsapi::MD_BACKWARD); }); },
         "08 02"},

        // Media packets.
        {"MediaPacket as a record channel writes it",
         [] {
             return Make<wsapi::MediaPacket>([](auto& m) {
                 m.set_packet_flags(wsapi::PKT_WHOLEFRAME);
                 // The millisecond count times one million stays below 2^63 but needs 61 bits, so
                 // the expected varint is nine bytes long.
                 m.set_time_as_ns_from_epoch(1700000000123ULL * 1000000ULL);
                 m.set_source_id("cam-1");
                 // Each description field is set in turn, and the description is written as one
                 // length-delimited sub-message after source_id.
                 auto* d = m.mutable_media_description();
                 d->set_media_type(wsapi::MT_VIDEO_H264);
                 d->set_bit_per_sample(8);
                 // 250 is above 127, so even this small value takes two varint bytes.
                 d->set_frame_rate_x10(250);
                 d->set_width(1920);
                 d->set_height(1080);
                 d->set_bitrate(4000);
                 d->set_clock_frequency(90000);
                 d->set_major_type(wsapi::MM_VIDEO);
                 m.set_duration(40);
                 m.set_packet_length(1234);
             });
         },
         "08 09 10 C0 A9 FB EB E3 9F E7 CB 17 1A 05 63 61 6D 2D 31 2A 16 10 01 20 08 28 FA 01 30 80 0F 38 B8 08 "
         "40 A0 1F 48 90 BF 05 60 01 38 28 70 D2 09"},
        {"MediaPacket of all-zero metadata still carries its description",
         [] {
             // Only clock_frequency is non-zero, yet the description is written because
             // mutable_media_description made it present.
             return Make<wsapi::MediaPacket>([](auto& m) { m.mutable_media_description()->set_clock_frequency(90000); });
         },
         "2A 04 48 90 BF 05"},
        {"MediaPacket flags 139",
         [] { return Make<wsapi::MediaPacket>([](auto& m) { m.set_packet_flags(wsapi::MediaPacketFlags(139)); }); },
         "08 8B 01"},
        {"MediaPacket flags 13 with the unnamed bit 2",
         [] { return Make<wsapi::MediaPacket>([](auto& m) { m.set_packet_flags(wsapi::MediaPacketFlags(13)); }); },
         "08 0D"},
        {"MediaPacket flags PKT_DISCONTINUITY",
         [] { return Make<wsapi::MediaPacket>([](auto& m) { m.set_packet_flags(wsapi::PKT_DISCONTINUITY); }); },
         "08 80 80 80 80 01"},
        {"MediaPacket with hash bytes that are no UTF-8",
         [] {
             return Make<wsapi::MediaPacket>([](auto& m) {
                 m.set_hash_type(wsapi::CHA_SHA256);
                 // The string is built with an explicit length of 3 because the embedded zero byte
                 // would end a plain C string. hash is expected to accept bytes that are not
                 // UTF-8.
                 m.set_hash(std::string("\xFF\x00\xFE", 3));
             });
         },
         "60 01 6A 03 FF 00 FE"},
        {"MediaDescription width -1 takes ten bytes",
         [] { return Make<wsapi::MediaDescription>([](auto& m) { m.set_width(-1); }); },
         "30 FF FF FF FF FF FF FF FF FF 01"},
        {"ActiveConnection: 0.0 is not written, NaN is",
         [] {
             // 0.0 has all bits zero and is left out. NaN has non-zero bits, so it is written as a
             // fixed eight-byte double.
             return Make<wsapi::ActiveConnection>([](auto& m) {
                 m.set_bitrate(0.0);
                 m.set_fps(std::numeric_limits<double>::quiet_NaN());
             });
         },
         "11 00 00 00 00 00 00 F8 7F"},
        // The installed runtime tests the bits, not the value, so -0.0 is
        // written; protobuf 3.5 compared with 0 and left it out.
        {"CPUUsageEvent cpu_usage -0.0 (written by protobuf 3.21)",
         [] { return Make<wsapi::CPUUsageEvent>([](auto& m) { m.set_cpu_usage(-0.0); }); },
         "09 00 00 00 00 00 00 00 80"},

        // PTZ: presence of a FloatValue is independent of its value.
        {"PtzAbsoluteMoveRequest with the token only",
         [] { return Make<wsapi::PtzAbsoluteMoveRequest>([](auto& m) { m.set_profile_token("p"); }); }, "0A 01 70"},
        {"PtzAbsoluteMoveRequest pan present 0.0, tilt absent",
         [] { return Make<wsapi::PtzAbsoluteMoveRequest>([](auto& m) { m.mutable_pan()->set_value(0.0f); }); },
         "12 00"},
        {"PtzRelativeMoveRequest pan 0.5",
         [] { return Make<wsapi::PtzRelativeMoveRequest>([](auto& m) { m.mutable_pan()->set_value(0.5f); }); },
         "12 05 0D 00 00 00 3F"},
        {"PtzContinuousMoveRequest pan -0.0 (written by protobuf 3.21)",
         [] { return Make<wsapi::PtzContinuousMoveRequest>([](auto& m) { m.mutable_pan()->set_value(-0.0f); }); },
         "12 05 0D 00 00 00 80"},
        {"PtzStatus current_pan present 0.0",
         [] { return Make<wsapi::PtzStatus>([](auto& m) { m.mutable_current_pan(); }); }, "1A 00"},
        {"PtzStatus with both flags false and no wrapper", [] { return std::make_unique<wsapi::PtzStatus>(); }, ""},
        {"PtzStopMoveRequest with both flags false",
         [] { return Make<wsapi::PtzStopMoveRequest>([](auto& m) { m.set_profile_token("p"); }); }, "0A 01 70"},
        {"GoToPtzPresetRequest with an empty preset",
         [] { return Make<wsapi::GoToPtzPresetRequest>([](auto& m) { m.mutable_preset(); }); }, "0A 00"},
        {"GetPtzSupportedResponse is_ptz_supported false",
         [] {
             // Again a false boolean that was set explicitly is expected on the wire.
             return Make<wsapi::GetPtzSupportedResponse>([](auto& m) {
                 m.set_success(true);
                 m.set_is_ptz_supported(false);
             });
         },
         "08 01 10 00"},
        {"GetApiVersionResponse version 0",
         [] { return Make<wsapi::GetApiVersionResponse>([](auto& m) { m.set_version(0); }); }, "10 00"},
        {"GetApiVersionResponse version -1",
         [] { return Make<wsapi::GetApiVersionResponse>([](auto& m) { m.set_version(-1); }); },
         "10 FF FF FF FF FF FF FF FF FF 01"},
        {"GetPtzPresetsResponse with an empty preset in the list",
         [] {
             // add_presets on a new list creates both the list and one empty preset, so two nested
             // zero-length entries appear.
             return Make<wsapi::GetPtzPresetsResponse>([](auto& m) { m.mutable_presets_list()->add_presets(); });
         },
         "12 02 0A 00"},

        // Events.
        {"GetSupportedEventsResponse with an empty list",
         [] { return Make<wsapi::GetSupportedEventsResponse>([](auto& m) { m.mutable_events_list(); }); }, "12 00"},
        {"GetSupportedEventsResponse with an empty error text",
         [] { return Make<wsapi::GetSupportedEventsResponse>([](auto& m) { m.set_error_message(""); }); }, "1A 00"},
        {"RegisterForEventsRequest with an empty list",
         [] { return Make<wsapi::RegisterForEventsRequest>([](auto& m) { m.mutable_events_list(); }); }, "0A 00"},
        {"EventList keeps order, duplicates and empty names",
         [] {
             // Repeated strings are written in insertion order with nothing merged or dropped, so
             // the duplicate and the empty name each keep their own entry.
             return Make<wsapi::EventList>([](auto& m) {
                 m.add_events("b");
                 m.add_events("");
                 m.add_events("b");
             });
         },
         "0A 01 62 0A 00 0A 01 62"},
        {"Event with an empty payload", [] { return Make<wsapi::Event>([](auto& m) { m.mutable_event_payload(); }); },
         "32 00"},
        {"DiskStepEvent packs its slots",
         [] {
             // Packed repeated integers are written as one length-delimited block per field. 300
             // becomes the two-byte varint AC 02.
             return Make<wsapi::DiskStepEvent>([](auto& m) {
                 m.add_previous_slots(1);
                 m.add_previous_slots(2);
                 m.add_current_slots(300);
             });
         },
         "0A 02 01 02 12 02 AC 02"},
        {"WebSocketApiRequestEvent invalid_payload false is written",
         [] { return Make<wsapi::WebSocketApiRequestEvent>([](auto& m) { m.set_invalid_payload(false); }); },
         "10 00"},
        {"WebSocketApiRequestEvent payload between fields 1 and 4",
         [] {
             // Serialization follows field numbers, not the order of the setters.
             // request_message_type is written first although it is set last. The empty
             // payload_as_json is written because setting a oneof member makes it present.
             return Make<wsapi::WebSocketApiRequestEvent>([](auto& m) {
                 m.set_message_id("m");
                 m.set_payload_as_json("");
                 m.set_request_message_type("t");
             });
         },
         "0A 01 74 1A 00 22 01 6D"},
        {"ConnectionFailureEvent rtsp_error_code -1",
         [] { return Make<wsapi::ConnectionFailureEvent>([](auto& m) { m.set_rtsp_error_code(-1); }); },
         "30 FF FF FF FF FF FF FF FF FF 01"},
        {"DeviceAddedEvent with an empty device",
         [] { return Make<wsapi::DeviceAddedEvent>([](auto& m) { m.mutable_device_info(); }); }, "0A 00"},
        {"PSUStatusEvent status 7, outside PSUStatus",
         [] { return Make<wsapi::PSUStatusEvent>([](auto& m) { m.set_status(wsapi::PSUStatus(7)); }); }, "08 07"},

        // Security and certificate store.
        {"SecurityConfig with an empty option list",
         [] { return Make<wsapi::SecurityConfig>([](auto& m) { m.mutable_security_options(); }); }, "12 00"},
        {"SetSecurityConfigRequest with an empty configuration",
         [] { return Make<wsapi::SetSecurityConfigRequest>([](auto& m) { m.mutable_security_config(); }); }, "0A 00"},
        {"CreateSelfSignedKeyPairRequest 365 days",
         [] { return Make<wsapi::CreateSelfSignedKeyPairRequest>([](auto& m) { m.set_days_valid(365); }); },
         "08 ED 02"},
        {"CreateSelfSignedKeyPairRequest -1 days",
         [] { return Make<wsapi::CreateSelfSignedKeyPairRequest>([](auto& m) { m.set_days_valid(-1); }); },
         "08 FF FF FF FF FF FF FF FF FF 01"},
        {"GetCertificateResponse with an empty certificate",
         [] { return Make<wsapi::GetCertificateResponse>([](auto& m) { m.set_certificate_content(""); }); },
         "12 00"},
        {"SetPrivateKeyResponse with an empty error text",
         [] { return Make<wsapi::SetPrivateKeyResponse>([](auto& m) { m.set_error_message(""); }); }, ""},
        {"CreateCertificateStoreSessionResponse with an empty token",
         [] { return Make<wsapi::CreateCertificateStoreSessionResponse>([](auto& m) { m.set_session_token(""); }); },
         "12 00"},
        {"AddCertificateToStoreRequest with the token only",
         [] { return Make<wsapi::AddCertificateToStoreRequest>([](auto& m) { m.set_session_token("tk"); }); },
         "1A 02 74 6B"},
        {"CertificateStoreList with an empty file name",
         [] {
             // A nested list type. The next row expects the session list to give identical bytes
             // for the same filenames.
             return Make<wsapi::GetCertificateStoreListResponse_CertificateStoreList>([](auto& m) {
                 m.add_filename("a");
                 m.add_filename("");
             });
         },
         "0A 01 61 0A 00"},
        {"SessionStoreList encodes like CertificateStoreList",
         [] {
             return Make<wsapi::GetSessionStoreListResponse_SessionStoreList>([](auto& m) {
                 m.add_filename("a");
                 m.add_filename("");
             });
         },
         "0A 01 61 0A 00"},

        // Transcoding.
        {"FloatRange min 0.5 max 0.0",
         [] { return Make<wsapi::FloatRange>([](auto& m) { m.set_min(0.5f); }); }, "0D 00 00 00 3F"},
        {"IntRange min -1 max 0",
         [] { return Make<wsapi::IntRange>([](auto& m) { m.set_min(-1); }); }, "08 FF FF FF FF FF FF FF FF FF 01"},
        {"Resolution 1 by 2",
         [] {
             return Make<wsapi::Resolution>([](auto& m) {
                 m.set_width(1);
                 m.set_height(2);
             });
         },
         "08 01 10 02"},
        {"TranscodeProfileVideoSettings in field order",
         [] {
             // Set in the order framerate, resolution, bitrate, but the expected bytes put bitrate
             // first, again by field number.
             return Make<wsapi::TranscodeProfileVideoSettings>([](auto& m) {
                 m.set_framerate(0.5f);
                 m.mutable_resolution();
                 m.set_bitrate(300);
             });
         },
         "08 AC 02 12 00 1D 00 00 00 3F"},
        {"GetTranscodeProfileResponse with an empty profile",
         [] {
             return Make<wsapi::GetTranscodeProfileResponse>([](auto& m) {
                 m.set_success(true);
                 m.mutable_profile();
             });
         },
         "08 01 12 00"},
        {"TranscodeProfile of zero values", [] { return std::make_unique<wsapi::TranscodeProfile>(); }, ""},

        // Live channels and node trees.
        {"GetNodeRequest depth 2",
         [] { return Make<wsapi::GetNodeRequest>([](auto& m) { m.set_depth(2); }); }, "10 02"},
        {"Node NS_OK with an empty subnode list",
         [] {
             // NS_OK is written because it is not the zero value, and the empty subnode list is
             // written because it is present.
             return Make<wsapi::Node>([](auto& m) {
                 m.set_status(wsapi::NS_OK);
                 m.mutable_subnodes();
             });
         },
         "20 01 2A 00"},
        {"Node tree of two levels",
         [] {
             // The second add_nodes with no id yields an empty nested Node that still takes a
             // zero-length entry inside the list.
             return Make<wsapi::Node>([](auto& m) {
                 m.set_id("a");
                 m.mutable_subnodes()->add_nodes()->set_id("b");
                 m.mutable_subnodes()->add_nodes();
             });
         },
         "0A 01 61 2A 07 0A 03 0A 01 62 0A 00"},
        {"GetNodeResponse with an empty node",
         [] {
             return Make<wsapi::GetNodeResponse>([](auto& m) {
                 m.set_success(true);
                 m.mutable_node();
             });
         },
         "08 01 12 00"},
        {"LiveTrack with an empty description",
         [] { return Make<wsapi::LiveTrack>([](auto& m) { m.mutable_description(); }); }, "12 00"},
        {"GetAvailableLiveChannelsRequest keeps an empty id",
         [] { return Make<wsapi::GetAvailableLiveChannelsRequest>([](auto& m) { m.add_device_ids(""); }); },
         "0A 00"},
    };
    return rows;
}

// The fixture supplies Dir(), a scratch directory that ProtocDecode uses to run protoc.
class WebSocketApiEncoding : public testing_support::TempDirTest {};

// Each row is encoded, compared byte for byte, decoded into a new instance from New(), and encoded
// again. Encoding has to give the same bytes a second time.
TEST_F(WebSocketApiEncoding, WritesTheWireBytesAndReadsThemBack) {
    for (auto const& row : EncodingRows()) {
        SCOPED_TRACE(row.what);
        auto const message = row.build();
        std::string const bytes = Encode(*message);
        // Both sides go through Hex, so a mismatch prints as readable hex pairs rather than raw
        // bytes.
        EXPECT_EQ(Hex(bytes), Hex(Bytes(row.hex)));
        // Serializing stores the computed size in the message. The cached size must equal the
        // bytes actually produced.
        EXPECT_EQ(message->GetCachedSize(), static_cast<int>(bytes.size()));

        // New() creates an empty message of the same concrete type, so the round trip needs no
        // knowledge of the row's type.
        std::unique_ptr<Message> decoded(message->New());
        ASSERT_TRUE(decoded->ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
        EXPECT_EQ(Hex(Encode(*decoded)), Hex(bytes));
    }
}

TEST_F(WebSocketApiEncoding, ProtocReadsOurBytesAsWeDo) {
    // A peer that has only the schema file decodes each encoding to the same
    // text that our decoder's message prints.
    for (auto const& row : EncodingRows()) {
        SCOPED_TRACE(row.what);
        auto const message = row.build();
        std::string text;
        // The expected text is what the runtime itself prints for the message. protoc's decoding
        // of the same bytes must match it character for character.
        google::protobuf::TextFormat::PrintToString(*message, &text);
        EXPECT_EQ(wsapi_test::ProtocDecode(message->GetTypeName(), Encode(*message), Dir()), text);
    }
}

// A reference dynamic_cast throws std::bad_cast if a row's check receives another type, rather
// than reading the wrong message.
template <typename T>
T const& As(Message const& message) {
    return dynamic_cast<T const&>(message);
}

// Decoding cases that only go one way: what a peer may send.
TEST(WebSocketApiDecoding, TakesWhatPeersMaySend) {
    // make supplies an empty message of the type to decode into. check inspects the decoded
    // fields. reencoded is the expected output after decoding, which differs from the input
    // whenever decoding merges, reorders or drops something.
    struct Row {
        char const* what;
        std::function<std::unique_ptr<Message>()> make;
        char const* input;
        std::function<void(Message const&)> check;
        char const* reencoded;  // nullptr: the input itself
    };
    Row const rows[] = {
        {"both device names: the last one wins", [] { return std::make_unique<wsapi::HasDeviceRequest>(); },
         "0A 01 61 12 00",
         [](Message const& m) {
             // Within a oneof the member read last replaces any earlier one, so the id is gone and
             // only net_address is encoded again.
             EXPECT_EQ(As<wsapi::HasDeviceRequest>(m).content_case(), wsapi::HasDeviceRequest::kNetAddress);
         },
         "12 00"},
        {"both device names the other way round", [] { return std::make_unique<wsapi::HasDeviceRequest>(); },
         "12 00 0A 01 61",
         [](Message const& m) {
             EXPECT_EQ(As<wsapi::HasDeviceRequest>(m).content_case(), wsapi::HasDeviceRequest::kId);
             EXPECT_EQ(As<wsapi::HasDeviceRequest>(m).id(), "a");
         },
         "0A 01 61"},
        {"no device name", [] { return std::make_unique<wsapi::HasDeviceRequest>(); }, "",
         [](Message const& m) {
             // No input bytes leave the oneof unset, and encoding again gives no bytes either.
             EXPECT_EQ(As<wsapi::HasDeviceRequest>(m).content_case(), wsapi::HasDeviceRequest::CONTENT_NOT_SET);
         },
         nullptr},
        {"absent enumerations read as their zero value", [] { return std::make_unique<wsapi::DeviceInformation>(); },
         "0A 01 61",
         [](Message const& m) {
             // Only the id is sent. The enumerations read back as their zero values and the
             // sub-message stays absent, and none of them is written on re-encoding.
             auto const& d = dynamic_cast<wsapi::DeviceInformation const&>(m);
             EXPECT_EQ(d.status(), wsapi::DS_OFFLINE);
             EXPECT_EQ(d.encryption(), wsapi::EC_DISABLED);
             EXPECT_FALSE(d.has_latest_errors());
         },
         nullptr},
        {"a negative enumeration number keeps its ten bytes", [] { return std::make_unique<wsapi::MediaPacket>(); },
         "08 FF FF FF FF FF FF FF FF FF 01",
         [](Message const& m) { EXPECT_EQ(dynamic_cast<wsapi::MediaPacket const&>(m).packet_flags(), -1); }, nullptr},
        {"field 6 of MediaPacket is unknown and written after field 14",
         [] { return std::make_unique<wsapi::MediaPacket>(); }, "08 01 30 05 70 02",
         [](Message const& m) {
             // Field 6 is not in the schema, so it lands in the unknown-field set. Unknown fields
             // are written after the known ones, which moves it behind field 14.
             auto const& p = dynamic_cast<wsapi::MediaPacket const&>(m);
             EXPECT_EQ(p.packet_length(), 2u);
             EXPECT_EQ(p.GetReflection()->GetUnknownFields(p).field_count(), 1);
         },
         "08 01 70 02 30 05"},
        {"success with the wrong wire type is an unknown field",
         [] { return std::make_unique<wsapi::CreateDeviceResponse>(); }, "0A 00",
         [](Message const& m) {
             // A length-delimited entry under the boolean's field number does not fit its wire
             // type, so it is kept as unknown and success stays false. It is re-encoded unchanged.
             EXPECT_FALSE(dynamic_cast<wsapi::CreateDeviceResponse const&>(m).success());
             EXPECT_EQ(m.GetReflection()->GetUnknownFields(m).field_count(), 1);
         },
         nullptr},
        {"a field-less request keeps what it is sent",
         [] { return std::make_unique<wsapi::CancelCertificateStoreSessionRequest>(); }, "0A 03 61 62 63",
         [](Message const& m) { EXPECT_EQ(m.GetReflection()->GetUnknownFields(m).field_count(), 1); }, nullptr},
        {"an unknown field 20 survives", [] { return std::make_unique<wsapi::GetMediaChannelsResponse>(); },
         "08 01 A0 01 05",
         [](Message const& m) { EXPECT_TRUE(dynamic_cast<wsapi::GetMediaChannelsResponse const&>(m).success()); },
         nullptr},
        {"unpacked slots read like packed ones", [] { return std::make_unique<wsapi::DiskStepEvent>(); },
         "08 01 0A 01 02 08 AC 02",
         [](Message const& m) {
             // A packed field also accepts unpacked single varints and appends them in input
             // order. The result is re-encoded as one packed block of all three values.
             auto const& e = dynamic_cast<wsapi::DiskStepEvent const&>(m);
             EXPECT_EQ(std::vector<std::uint64_t>(e.previous_slots().begin(), e.previous_slots().end()),
                       (std::vector<std::uint64_t>{1, 2, 300}));
         },
         "0A 04 01 02 AC 02"},
        {"two occurrences of a message field merge", [] { return std::make_unique<wsapi::CreateDeviceRequest>(); },
         "0A 03 0A 01 61 0A 02 18 09",
         [](Message const& m) {
             // Two entries for the same message field are merged: the id comes from the first and
             // the type from the second. They are re-encoded as one sub-message.
             auto const& r = dynamic_cast<wsapi::CreateDeviceRequest const&>(m);
             EXPECT_EQ(r.device().id(), "a");
             EXPECT_EQ(r.device().type(), wsapi::DT_SDK);
         },
         "0A 05 0A 01 61 18 09"},
        {"of two scalars and two strings the last wins", [] { return std::make_unique<wsapi::NetworkAddress>(); },
         "0A 01 61 10 01 0A 01 62 10 02",
         [](Message const& m) {
             // Repeated occurrences of a scalar or a string keep only the last value read.
             auto const& a = dynamic_cast<wsapi::NetworkAddress const&>(m);
             EXPECT_EQ(a.ip(), "b");
             EXPECT_EQ(a.port(), 2u);
         },
         "0A 01 62 10 02"},
        {"a later empty wrapper leaves the value", [] { return std::make_unique<wsapi::PtzAbsoluteMoveRequest>(); },
         "12 05 0D 00 00 00 3F 12 00",
         [](Message const& m) {
             // Merging an empty wrapper into one that holds 0.5 changes nothing, so the value
             // survives.
             EXPECT_EQ(dynamic_cast<wsapi::PtzAbsoluteMoveRequest const&>(m).pan().value(), 0.5f);
         },
         "12 05 0D 00 00 00 3F"},
        {"a later wrapper value replaces the earlier",
         [] { return std::make_unique<wsapi::PtzAbsoluteMoveRequest>(); }, "12 05 0D 00 00 00 3F 12 05 0D 00 00 80 3F",
         [](Message const& m) {
             // The second wrapper's value field overwrites the first on merge, giving 1.0.
             EXPECT_EQ(dynamic_cast<wsapi::PtzAbsoluteMoveRequest const&>(m).pan().value(), 1.0f);
         },
         "12 05 0D 00 00 80 3F"},
        {"two option lists become one", [] { return std::make_unique<wsapi::SecurityConfig>(); },
         "12 03 0A 01 61 0A 01 78 12 03 0A 01 62 0A 01 79",
         [](Message const& m) {
             // The two option sub-messages merge into one list, a then b, while the top-level
             // string keeps only its last value. On re-encoding the string's lower field number
             // comes first.
             auto const& c = dynamic_cast<wsapi::SecurityConfig const&>(m);
             EXPECT_EQ(c.https_config(), "y");
             ASSERT_EQ(c.security_options().options_size(), 2);
             EXPECT_EQ(c.security_options().options(1), "b");
         },
         "0A 01 79 12 06 0A 01 61 0A 01 62"},
        {"two certificate lists become one", [] { return std::make_unique<wsapi::GetCertificateStoreListResponse>(); },
         "12 03 0A 01 61 12 03 0A 01 62",
         [](Message const& m) {
             // Two occurrences of the list sub-message merge, so its filenames add up to two.
             EXPECT_EQ(dynamic_cast<wsapi::GetCertificateStoreListResponse const&>(m).certificate_list().filename_size(),
                       2);
         },
         "12 06 0A 01 61 0A 01 62"},
        {"a later oneof member replaces the JSON text",
         [] { return std::make_unique<wsapi::WebSocketApiRequestEvent>(); }, "1A 01 61 10 01",
         [](Message const& m) {
             // invalid_payload arrives after payload_as_json and takes over the oneof. The JSON
             // text then reads back empty and is not written again.
             auto const& e = dynamic_cast<wsapi::WebSocketApiRequestEvent const&>(m);
             EXPECT_EQ(e.payload_case(), wsapi::WebSocketApiRequestEvent::kInvalidPayload);
             EXPECT_EQ(e.payload_as_json(), "");
         },
         "10 01"},
        {"an error text after the result replaces it", [] { return std::make_unique<wsapi::GetSupportedEventsResponse>(); },
         "12 02 0A 00 1A 01 65",
         [](Message const& m) {
             // The error text replaces the earlier events_list within the same oneof, so
             // has_events_list turns false.
             auto const& r = dynamic_cast<wsapi::GetSupportedEventsResponse const&>(m);
             EXPECT_EQ(r.content_case(), wsapi::GetSupportedEventsResponse::kErrorMessage);
             EXPECT_FALSE(r.has_events_list());
         },
         "1A 01 65"},
        {"any non-zero varint is true", [] { return std::make_unique<wsapi::DiskPresenceEvent>(); }, "08 05",
         [](Message const& m) { EXPECT_TRUE(dynamic_cast<wsapi::DiskPresenceEvent const&>(m).present()); }, "08 01"},
        {"days_valid keeps the low 32 bits", [] { return std::make_unique<wsapi::CreateSelfSignedKeyPairRequest>(); },
         "08 81 80 80 80 10",
         [](Message const& m) {
             // The varint is wider than 32 bits. The int32 field keeps only the low 32 bits, which
             // gives 1, and re-encodes it as a one-byte varint.
             EXPECT_EQ(dynamic_cast<wsapi::CreateSelfSignedKeyPairRequest const&>(m).days_valid(), 1);
         },
         "08 01"},
        {"invalid UTF-8 in bytes fields decodes", [] { return std::make_unique<wsapi::MediaDescription>(); },
         "0A 02 FF C0", [](Message const&) {}, nullptr},
    };
    // Decoding must succeed, the check must pass, and the re-encoding must equal reencoded, or the
    // input when reencoded is nullptr.
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        auto message = row.make();
        std::string const input = Bytes(row.input);
        ASSERT_TRUE(message->ParseFromArray(input.data(), static_cast<int>(input.size())));
        row.check(*message);
        EXPECT_EQ(Hex(Encode(*message)), Hex(Bytes(row.reencoded != nullptr ? row.reencoded : row.input)));
    }
}

// Each input must make ParseFromArray return false. Besides broken framing this covers invalid
// UTF-8 in string fields, which are checked on decode, while the bytes field in the row above is
// not.
TEST(WebSocketApiDecoding, RefusesMalformedInput) {
    struct Row {
        char const* what;
        // A reference to the type's default instance; New() below gives each row its own mutable
        // message of that type.
        Message const& prototype;
        char const* input;
    };
    Row const rows[] = {
        {"a zero tag", wsapi::CreateDeviceResponse::default_instance(), "00"},
        {"a zero tag after a field", wsapi::CreateDeviceResponse::default_instance(), "08 01 00"},
        {"a zero tag inside a sub-message", wsapi::CreateDeviceRequest::default_instance(), "0A 01 00"},
        {"a truncated string", wsapi::DeviceInformation::default_instance(), "0A 05 61"},
        {"a missing varint", wsapi::NetworkAddress::default_instance(), "10"},
        {"an unfinished varint", wsapi::NetworkAddress::default_instance(), "10 FF"},
        {"a sub-message longer than its parent", wsapi::CreateDeviceRequest::default_instance(), "0A 04 0A 01 61"},
        {"an impossible wire type", wsapi::NetworkAddress::default_instance(), "0F"},
        {"invalid UTF-8 in an id", wsapi::DeviceInformation::default_instance(), "0A 01 FF"},
        {"invalid UTF-8 in a password", wsapi::DeviceInformation::default_instance(), "2A 02 C3 28"},
        {"invalid UTF-8 in a nested address", wsapi::CreateDeviceRequest::default_instance(), "0A 05 12 03 0A 01 FF"},
        {"invalid UTF-8 in a repeated string", wsapi::DeviceErrorList::default_instance(), "0A 00 0A 01 80"},
        {"invalid UTF-8 in a oneof string", wsapi::GetCertificateResponse::default_instance(), "12 01 FF"},
        {"invalid UTF-8 in a source id", wsapi::MediaPacket::default_instance(), "1A 01 FE"},
        {"invalid UTF-8 in a nested list", wsapi::GetSessionStoreListResponse::default_instance(), "12 03 0A 01 FF"},
        {"invalid UTF-8 in a preset field", wsapi::PtzPreset::default_instance(), "0A 01 FF"},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        std::unique_ptr<Message> message(row.prototype.New());
        std::string const input = Bytes(row.input);
        EXPECT_FALSE(message->ParseFromArray(input.data(), static_cast<int>(input.size())));
    }
}

TEST(WebSocketApiDecoding, ZeroBytesGiveTheEmptyMessageOfEveryType) {
    // Looks the schema up in the generated descriptor pool, so the loop covers each top-level
    // message type the file declares. Nested types are not visited.
    auto const* file = google::protobuf::DescriptorPool::generated_pool()->FindFileByName("WebSocketApi.proto");
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < file->message_type_count(); ++i) {
        auto const* prototype = google::protobuf::MessageFactory::generated_factory()->GetPrototype(file->message_type(i));
        std::unique_ptr<Message> message(prototype->New());
        // An empty input must parse for every type and leave a message whose encoding takes zero
        // bytes.
        EXPECT_TRUE(message->ParseFromArray("", 0)) << prototype->GetTypeName();
        EXPECT_EQ(message->ByteSizeLong(), 0u) << prototype->GetTypeName();
    }
}

// A chain of `levels` Nodes, each holding the next in its subnodes; the last
// one carries an empty subnode list when `emptyTail` is set.
void FillChain(wsapi::Node& node, int levels, bool emptyTail) {
    // The loop runs levels-1 times and descends one child each time. levels 3 gives root, child
    // and grandchild, and levels 1 leaves the root alone.
    wsapi::Node* current = &node;
    for (int level = 1; level < levels; ++level) {
        current = current->mutable_subnodes()->add_nodes();
    }
    // Adds one more nesting level, an empty NodeList, below the deepest Node without adding a
    // Node.
    if (emptyTail) {
        current->mutable_subnodes();
    }
}

TEST(WebSocketApiDecoding, NodeTreesNestFiftyLevelsDeep) {
    // Each Node and each NodeList is one level of the runtime's limit of 100.
    struct Row {
        int levels;
        bool emptyTail;
        bool decodes;
    };
    // Inside GetNodeResponse the k-th Node sits at depth 2k-1 and the NodeList below it at 2k.
    // Fifty Nodes with an empty tail reach exactly 100 and decode. A 51st Node would sit at depth
    // 101 and fails.
    Row const nodeRows[] = {{50, true, true}, {51, false, false}, {49, true, true}};
    for (auto const& row : nodeRows) {
        SCOPED_TRACE("GetNodeResponse of " + std::to_string(row.levels) + " levels" +
                     (row.emptyTail ? " and an empty tail" : ""));
        wsapi::GetNodeResponse response;
        FillChain(*response.mutable_node(), row.levels, row.emptyTail);
        std::string const bytes = Encode(response);
        wsapi::GetNodeResponse decoded;
        EXPECT_EQ(decoded.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())), row.decodes);
    }
    // Here the outer NodeList already takes depth 1, so the k-th Node sits at 2k. Fifty Nodes
    // reach 100 and decode, and an empty tail adds level 101 and fails.
    Row const rootRows[] = {{50, false, true}, {50, true, false}};
    for (auto const& row : rootRows) {
        SCOPED_TRACE("GetRootNodesResponse of " + std::to_string(row.levels) + " levels" +
                     (row.emptyTail ? " and an empty tail" : ""));
        wsapi::GetRootNodesResponse response;
        FillChain(*response.mutable_node_list()->add_nodes(), row.levels, row.emptyTail);
        std::string const bytes = Encode(response);
        wsapi::GetRootNodesResponse decoded;
        EXPECT_EQ(decoded.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())), row.decodes);
    }
}

// The port is read before the string with invalid UTF-8 makes the parse fail. The test expects the
// value read so far to stay in the message.
TEST(WebSocketApiDecoding, KeepsWhatItReadBeforeAFailure) {
    wsapi::NetworkAddress address;
    std::string const input = Bytes("10 05 0A 01 FF");
    EXPECT_FALSE(address.ParseFromArray(input.data(), static_cast<int>(input.size())));
    EXPECT_EQ(address.port(), 5u);
}

TEST(WebSocketApiPayload, PacksUnderTheFullNameAndUnpacksOnlyThatType) {
    wsapi::DiskFaultEvent fault;
    fault.set_fault_code(wsapi::DFC_READ_ERROR);
    fault.set_slot(3);
    wsapi::Event event;
    event.set_event_type("DiskFault");
    // PackFrom writes the type URL with the standard prefix followed by the message's full name,
    // plus the serialized message as value.
    ASSERT_TRUE(event.mutable_event_payload()->PackFrom(fault));
    EXPECT_EQ(event.event_payload().type_url(), "type.googleapis.com/Halvoran.WebSocketApi.DiskFaultEvent");

    std::string const bytes = Encode(event);
    wsapi::Event decoded;
    ASSERT_TRUE(decoded.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    wsapi::DiskFaultEvent unpacked;
    ASSERT_TRUE(decoded.event_payload().UnpackTo(&unpacked));
    EXPECT_EQ(unpacked.slot(), 3u);
    EXPECT_EQ(unpacked.fault_code(), wsapi::DFC_READ_ERROR);

    wsapi::DiskHealthEvent other;
    other.set_slot(9);
    // UnpackTo checks the type URL first. For another type it returns false and leaves the target
    // untouched, so slot keeps 9.
    EXPECT_FALSE(decoded.event_payload().UnpackTo(&other));
    EXPECT_EQ(other.slot(), 9u);
}

// The payload's value is not parsed while the outer Event is decoded, so a broken payload only
// shows when UnpackTo is called.
TEST(WebSocketApiPayload, AnUndecodablePayloadShowsOnlyWhenUnpacked) {
    wsapi::Event event;
    event.mutable_event_payload()->set_type_url("type.googleapis.com/Halvoran.WebSocketApi.DiskFaultEvent");
    event.mutable_event_payload()->set_value(Bytes("12 05 01"));  // truncated slot
    std::string const bytes = Encode(event);
    wsapi::Event decoded;
    ASSERT_TRUE(decoded.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    wsapi::DiskFaultEvent fault;
    EXPECT_FALSE(decoded.event_payload().UnpackTo(&fault));

    // With no '/' the type URL names no message at all, so UnpackTo fails even though the empty
    // value would otherwise be readable.
    decoded.mutable_event_payload()->set_type_url("Halvoran.WebSocketApi.DiskFaultEvent");
    decoded.mutable_event_payload()->set_value("");
    EXPECT_FALSE(decoded.event_payload().UnpackTo(&fault)) << "a type URL without '/' names no message";
}

// Records what the protobuf runtime logs, and restores the previous handler.
class RuntimeLog {
public:
    // Installs Record as the runtime's log handler and keeps the one it replaces. The shared line
    // buffer is cleared so each test sees only its own messages. Copying is deleted so the old
    // handler is restored exactly once.
    RuntimeLog() : previous_(google::protobuf::SetLogHandler(&RuntimeLog::Record)) { Lines().clear(); }
    ~RuntimeLog() { google::protobuf::SetLogHandler(previous_); }
    RuntimeLog(RuntimeLog const&) = delete;
    RuntimeLog& operator=(RuntimeLog const&) = delete;

    // Joins the recorded messages, each followed by a newline, so a test can search them and print
    // them on failure.
    static std::string Text() {
        std::string text;
        for (auto const& line : Lines()) {
            text += line + "\n";
        }
        return text;
    }

private:
    // The handler is a plain function pointer with no context, so the lines live in one static
    // vector shared by all instances. Only one RuntimeLog should be active at a time.
    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    // Keeps only the message text and ignores level, file and line.
    static void Record(google::protobuf::LogLevel, char const*, int, std::string const& message) {
        Lines().push_back(message);
    }
    google::protobuf::LogHandler* previous_;
};

// Decoding must fail, and the runtime's log must name the full path of the nested field that held
// the invalid UTF-8.
TEST(WebSocketApiUtf8, DecodingNamesTheFieldItRefuses) {
    RuntimeLog log;
    wsapi::GetCertificateStoreListResponse response;
    std::string const input = Bytes("12 03 0A 01 FF");
    EXPECT_FALSE(response.ParseFromArray(input.data(), static_cast<int>(input.size())));
    EXPECT_NE(RuntimeLog::Text().find("Halvoran.WebSocketApi.GetCertificateStoreListResponse.CertificateStoreList.filename"),
              std::string::npos)
        << RuntimeLog::Text();
}

// Encoding a string field that holds invalid UTF-8 still writes the bytes unchanged, but the
// runtime has to log the field's full name.
TEST(WebSocketApiUtf8, EncodingReportsTheFieldAndWritesTheBytes) {
    RuntimeLog log;
    wsapi::SetPrivateKeyRequest request;
    request.set_key_content("\xFF");
    EXPECT_EQ(Hex(Encode(request)), "0A 01 FF");
    EXPECT_NE(RuntimeLog::Text().find("Halvoran.WebSocketApi.SetPrivateKeyRequest.key_content"), std::string::npos)
        << RuntimeLog::Text();
}

}  // namespace
