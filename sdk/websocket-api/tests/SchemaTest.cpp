// The schema as compiled into the library: its registration, its shape and a
// table of representative fields, checked through the runtime's descriptors.
#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include "WireBytes.h"

#include "testing/TempDirTest.h"

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace wsapi = Halvoran::WebSocketApi;
using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

FileDescriptor const* Schema() {
    return DescriptorPool::generated_pool()->FindFileByName("WebSocketApi.proto");
}

// Every message of the file, each nested one right after its parent.
void Collect(Descriptor const* message, std::vector<Descriptor const*>& out) {
    out.push_back(message);
    for (int i = 0; i < message->nested_type_count(); ++i) {
        Collect(message->nested_type(i), out);
    }
}

std::vector<Descriptor const*> AllMessages() {
    std::vector<Descriptor const*> messages;
    for (int i = 0; i < Schema()->message_type_count(); ++i) {
        Collect(Schema()->message_type(i), messages);
    }
    return messages;
}

TEST(WebSocketApiSchema, IsRegisteredWhenTheLibraryLoads) {
    // Looked up by name, before any message object of this test binary exists.
    FileDescriptor const* file = Schema();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->package(), "Halvoran.WebSocketApi");
    EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO3);
    ASSERT_EQ(file->dependency_count(), 2);
    EXPECT_EQ(file->dependency(0)->name(), "google/protobuf/any.proto");
    EXPECT_EQ(file->dependency(1)->name(), "google/protobuf/wrappers.proto");
    EXPECT_EQ(file->service_count(), 0);
    EXPECT_EQ(file->extension_count(), 0);
    EXPECT_EQ(file->options().SerializeAsString(), "");
}

TEST(WebSocketApiSchema, HasTheDeclaredTotals) {
    auto const messages = AllMessages();
    EXPECT_EQ(Schema()->message_type_count(), 170);
    EXPECT_EQ(messages.size(), 172u);
    EXPECT_EQ(Schema()->enum_type_count(), 17);

    int fields = 0;
    int oneofs = 0;
    int contentOneofs = 0;
    int repeated = 0;
    std::map<std::string, int> kinds;
    for (auto const* message : messages) {
        EXPECT_EQ(message->enum_type_count(), 0) << message->full_name();
        EXPECT_EQ(message->extension_range_count(), 0) << message->full_name();
        EXPECT_EQ(message->reserved_range_count(), 0) << message->full_name();
        oneofs += message->real_oneof_decl_count();
        for (int i = 0; i < message->real_oneof_decl_count(); ++i) {
            contentOneofs += message->oneof_decl(i)->name() == "content";
        }
        for (int i = 0; i < message->field_count(); ++i) {
            FieldDescriptor const* field = message->field(i);
            ++fields;
            repeated += field->is_repeated();
            EXPECT_FALSE(field->has_default_value()) << field->full_name();
            EXPECT_FALSE(field->is_map()) << field->full_name();
            EXPECT_FALSE(field->has_optional_keyword()) << field->full_name();
            std::string kind = field->type_name();
            if (field->type() == FieldDescriptor::TYPE_MESSAGE &&
                field->message_type()->file()->package() == "google.protobuf") {
                kind = field->message_type()->full_name();
            }
            ++kinds[kind];
        }
    }
    EXPECT_EQ(fields, 396);
    EXPECT_EQ(oneofs, 29);
    EXPECT_EQ(contentOneofs, 28);
    EXPECT_EQ(repeated, 18);
    std::map<std::string, int> const expected = {
        {"string", 160}, {"bytes", 2},  {"bool", 65}, {"uint64", 37},
        {"int32", 19},   {"uint32", 5}, {"double", 8}, {"float", 3},
        {"enum", 25},    {"message", 59},
        {"google.protobuf.FloatValue", 12}, {"google.protobuf.Any", 1},
    };
    EXPECT_EQ(kinds, expected);
}

TEST(WebSocketApiSchema, EveryRequestHasItsResponseOfOneOfTwoShapes) {
    std::map<std::string, int> stems;
    int plain = 0;
    int content = 0;
    for (auto const* message : AllMessages()) {
        std::string const& name = message->name();
        auto const ends = [&](std::string const& tail) {
            return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (ends("Request")) {
            ++stems[name.substr(0, name.size() - 7)];
        } else if (ends("Response")) {
            --stems[name.substr(0, name.size() - 8)];
            SCOPED_TRACE(name);
            ASSERT_GE(message->field_count(), 2);
            EXPECT_EQ(message->field(0)->name(), "success");
            EXPECT_EQ(message->field(0)->type(), FieldDescriptor::TYPE_BOOL);
            if (message->field_count() == 2) {
                ++plain;
                EXPECT_EQ(message->field(1)->name(), "error_message");
                EXPECT_EQ(message->field(1)->number(), 2);
                EXPECT_EQ(message->field(1)->real_containing_oneof(), nullptr);
            } else {
                ++content;
                ASSERT_EQ(message->field_count(), 3);
                ASSERT_EQ(message->real_oneof_decl_count(), 1);
                EXPECT_EQ(message->oneof_decl(0)->name(), "content");
                EXPECT_EQ(message->field(1)->number(), 2);
                EXPECT_EQ(message->field(1)->real_containing_oneof(), message->oneof_decl(0));
                EXPECT_EQ(message->field(2)->name(), "error_message");
                EXPECT_EQ(message->field(2)->number(), 3);
                EXPECT_EQ(message->field(2)->real_containing_oneof(), message->oneof_decl(0));
            }
        }
    }
    EXPECT_EQ(stems.size(), 51u);
    for (auto const& [stem, balance] : stems) {
        EXPECT_EQ(balance, 0) << stem;
    }
    EXPECT_EQ(plain, 26);
    EXPECT_EQ(content, 25);
}

TEST(WebSocketApiSchema, NumbersFieldsDenselyInDeclarationOrderButMediaPacket) {
    for (auto const* message : AllMessages()) {
        SCOPED_TRACE(message->full_name());
        int expected = 1;
        for (int i = 0; i < message->field_count(); ++i, ++expected) {
            if (message->name() == "MediaPacket" && expected == 6) {
                ++expected;
            }
            EXPECT_EQ(message->field(i)->number(), expected) << message->field(i)->name();
        }
    }
    EXPECT_EQ(wsapi::MediaPacket::descriptor()->FindFieldByNumber(6), nullptr);
    EXPECT_EQ(wsapi::MediaPacket::descriptor()->field_count(), 13);
}

TEST(WebSocketApiSchema, DeclaresMessagesInOrder) {
    auto const messages = AllMessages();
    struct Row {
        size_t index;
        char const* fullName;
    };
    Row const rows[] = {
        {0, "Halvoran.WebSocketApi.HasDeviceRequest"},
        {11, "Halvoran.WebSocketApi.CreateDeviceResponse"},
        {12, "Halvoran.WebSocketApi.GetPtzSupportedRequest"},
        {30, "Halvoran.WebSocketApi.PtzStatus"},
        {37, "Halvoran.WebSocketApi.Event"},
        {38, "Halvoran.WebSocketApi.GenericOnvifEvent"},
        {69, "Halvoran.WebSocketApi.RelayOutputChangedEvent"},
        {70, "Halvoran.WebSocketApi.CreateRecordingChannelRequest"},
        {82, "Halvoran.WebSocketApi.TimelineQueryComplete"},
        {83, "Halvoran.WebSocketApi.MediaPlayCommand"},
        {89, "Halvoran.WebSocketApi.NetworkAddress"},
        {95, "Halvoran.WebSocketApi.EventList"},
        {97, "Halvoran.WebSocketApi.MediaPacket"},
        {100, "Halvoran.WebSocketApi.GetMediaChannelsRequest"},
        {104, "Halvoran.WebSocketApi.SecurityOptions"},
        {118, "Halvoran.WebSocketApi.GetCertificateStoreListRequest"},
        {120, "Halvoran.WebSocketApi.GetCertificateStoreListResponse.CertificateStoreList"},
        {129, "Halvoran.WebSocketApi.GetSessionStoreListResponse.SessionStoreList"},
        {136, "Halvoran.WebSocketApi.GetApiVersionRequest"},
        {138, "Halvoran.WebSocketApi.GetTranscodeConfigurationOptionsRequest"},
        {157, "Halvoran.WebSocketApi.GetAvailableLiveChannelsRequest"},
        {166, "Halvoran.WebSocketApi.Node"},
        {167, "Halvoran.WebSocketApi.NodeList"},
        {171, "Halvoran.WebSocketApi.GetNodeResponse"},
    };
    ASSERT_EQ(messages.size(), 172u);
    for (auto const& row : rows) {
        EXPECT_EQ(messages[row.index]->full_name(), row.fullName) << "at " << row.index;
    }
    EXPECT_EQ(wsapi::GetCertificateStoreListResponse_CertificateStoreList::descriptor()->containing_type(),
              wsapi::GetCertificateStoreListResponse::descriptor());
}

TEST(WebSocketApiSchema, FieldsHaveTheirNumbersTypesAndRules) {
    struct Row {
        char const* message;
        char const* field;
        int number;
        char const* type;  // scalar type, or the full name of the enum or message type
        char const* rule;  // "singular", "repeated" or the oneof's name
    };
    Row const rows[] = {
        {"HasDeviceRequest", "id", 1, "string", "content"},
        {"HasDeviceRequest", "net_address", 2, "Halvoran.WebSocketApi.NetworkAddress", "content"},
        {"HasDeviceResponse", "present", 2, "bool", "content"},
        {"GetDevicesResponse", "device_list", 2, "Halvoran.WebSocketApi.DeviceInformationList", "content"},
        {"GetDeviceCountResponse", "device_count", 2, "uint64", "content"},
        {"CreateDeviceRequest", "device", 1, "Halvoran.WebSocketApi.DeviceInformation", "singular"},
        {"DeviceInformation", "type", 3, "Halvoran.WebSocketApi.DeviceType", "singular"},
        {"DeviceInformation", "password", 5, "string", "singular"},
        {"DeviceInformation", "status", 6, "Halvoran.WebSocketApi.DeviceStatus", "singular"},
        {"DeviceInformation", "data_rate_limit_kbps", 7, "uint64", "singular"},
        {"DeviceInformation", "encryption", 8, "Halvoran.WebSocketApi.EncryptionConfig", "singular"},
        {"DeviceInformation", "latest_errors", 9, "Halvoran.WebSocketApi.DeviceErrorList", "singular"},
        {"DeviceErrorList", "error_message", 1, "string", "repeated"},
        {"NetworkAddress", "port", 2, "uint32", "singular"},
        {"PtzAbsoluteMoveRequest", "pan", 2, "google.protobuf.FloatValue", "singular"},
        {"PtzContinuousMoveRequest", "zoom", 4, "google.protobuf.FloatValue", "singular"},
        {"PtzStatus", "current_tilt", 4, "google.protobuf.FloatValue", "singular"},
        {"PtzPreset", "SourceProfileId", 1, "string", "singular"},
        {"PtzPreset", "PtzToken", 3, "string", "singular"},
        {"GetApiVersionResponse", "version", 2, "int32", "content"},
        {"Event", "event_version", 5, "uint32", "singular"},
        {"Event", "event_payload", 6, "google.protobuf.Any", "singular"},
        {"EventList", "events", 1, "string", "repeated"},
        {"ConnectionFailureEvent", "rtsp_error_code", 6, "int32", "singular"},
        {"DiskTemperatureEvent", "temperature", 3, "double", "singular"},
        {"DiskStepEvent", "current_slots", 2, "uint64", "repeated"},
        {"ActiveConnectionsEvent", "connections", 3, "Halvoran.WebSocketApi.ActiveConnection", "repeated"},
        {"RestfulApiRequestEvent", "request_method", 1, "Halvoran.WebSocketApi.HttpMethod", "singular"},
        {"WebSocketApiRequestEvent", "invalid_payload", 2, "bool", "payload"},
        {"WebSocketApiRequestEvent", "payload_as_json", 3, "string", "payload"},
        {"WebSocketApiRequestEvent", "message_id", 4, "string", "singular"},
        {"CreatePlaybackChannelRequest", "media_type", 3, "Halvoran.WebSocketApi.MediaType", "singular"},
        {"CreateTimelineChannelRequest", "sink_id", 4, "string", "singular"},
        {"GetMediaChannelsResponse", "channels_list", 2, "Halvoran.WebSocketApi.MediaChannelsList", "content"},
        {"MediaChannel", "recording_end_time", 3, "uint64", "singular"},
        {"MediaChannel", "tracks", 5, "string", "repeated"},
        {"MediaPlayCommand", "end_time_as_ns_since_epoch", 3, "uint64", "singular"},
        {"MediaPlayCommand", "rate_control", 5, "Halvoran.WebSocketApi.MediaRateControl", "singular"},
        {"MediaPauseCommand", "pause", 1, "Halvoran.WebSocketApi.MediaPauseState", "singular"},
        {"MediaSpeedCommand", "speed", 1, "uint32", "singular"},
        {"MediaDescription", "configuration_data", 1, "bytes", "singular"},
        {"MediaDescription", "frame_rate_x10", 5, "int32", "singular"},
        {"MediaDescription", "major_type", 12, "Halvoran.WebSocketApi.MediaMajor", "singular"},
        {"MediaPacket", "packet_flags", 1, "Halvoran.WebSocketApi.MediaPacketFlags", "singular"},
        {"MediaPacket", "media_description", 5, "Halvoran.WebSocketApi.MediaDescription", "singular"},
        {"MediaPacket", "duration", 7, "uint64", "singular"},
        {"MediaPacket", "hash_type", 12, "Halvoran.WebSocketApi.CryptographicHashAlgorithm", "singular"},
        {"MediaPacket", "hash", 13, "bytes", "singular"},
        {"MediaPacket", "packet_length", 14, "uint64", "singular"},
        {"ActiveConnection", "packet_loss_fraction", 3, "double", "singular"},
        {"CreateSelfSignedKeyPairRequest", "days_valid", 1, "int32", "singular"},
        {"SetPrivateKeyRequest", "key_content", 1, "string", "singular"},
        {"GetCertificateStoreListResponse", "certificate_list", 2,
         "Halvoran.WebSocketApi.GetCertificateStoreListResponse.CertificateStoreList", "content"},
        {"GetSessionStoreListResponse", "certificate_list", 2,
         "Halvoran.WebSocketApi.GetSessionStoreListResponse.SessionStoreList", "content"},
        {"GetSessionStoreListResponse.SessionStoreList", "filename", 1, "string", "repeated"},
        {"CreateCertificateStoreSessionResponse", "session_token", 2, "string", "content"},
        {"AddCertificateToStoreRequest", "session_token", 3, "string", "singular"},
        {"FloatRange", "max", 2, "float", "singular"},
        {"TranscodeProfileVideoSettings", "framerate", 3, "float", "singular"},
        {"TranscodeProfile", "codec", 2, "Halvoran.WebSocketApi.MediaType", "singular"},
        {"TranscodeConfigurationOptions", "supported_video_codecs", 5, "string", "repeated"},
        {"LiveTrack", "description", 2, "Halvoran.WebSocketApi.MediaDescription", "singular"},
        {"Node", "status", 4, "Halvoran.WebSocketApi.NodeStatus", "singular"},
        {"Node", "subnodes", 5, "Halvoran.WebSocketApi.NodeList", "singular"},
        {"NodeList", "nodes", 1, "Halvoran.WebSocketApi.Node", "repeated"},
        {"GetNodeRequest", "depth", 2, "int32", "singular"},
    };
    for (auto const& row : rows) {
        std::string const fullName = std::string("Halvoran.WebSocketApi.") + row.message + "." + row.field;
        SCOPED_TRACE(fullName);
        FieldDescriptor const* field = DescriptorPool::generated_pool()->FindFieldByName(fullName);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->number(), row.number);
        std::string type = field->type_name();
        if (field->type() == FieldDescriptor::TYPE_ENUM) {
            type = field->enum_type()->full_name();
        } else if (field->type() == FieldDescriptor::TYPE_MESSAGE) {
            type = field->message_type()->full_name();
        }
        EXPECT_EQ(type, row.type);
        std::string rule = field->is_repeated() ? "repeated" : "singular";
        if (field->real_containing_oneof() != nullptr) {
            rule = field->real_containing_oneof()->name();
        }
        EXPECT_EQ(rule, row.rule);
    }
}

TEST(WebSocketApiSchema, FieldNumberConstantsFollowTheFieldNames) {
    static_assert(wsapi::DeviceInformation::kNetAddressFieldNumber == 2);
    static_assert(wsapi::PtzPreset::kSourceProfileIdFieldNumber == 1);
    static_assert(wsapi::PtzPreset::kPtzTokenFieldNumber == 3);
    static_assert(wsapi::PtzStatus::kIsPanningOrTiltingFieldNumber == 1);
    static_assert(wsapi::PtzStopMoveRequest::kStopPanTiltFieldNumber == 2);
    static_assert(wsapi::TranscodeConfigurationOptions::kSupportedVideoCodecsFieldNumber == 5);
    static_assert(wsapi::TranscodeProfileVideoSettings::kFramerateFieldNumber == 3);
    static_assert(wsapi::GetTranscodeProfilesResponse::kProfileListFieldNumber == 2);
    static_assert(wsapi::Node::kSubnodesFieldNumber == 5);
    static_assert(wsapi::GetRootNodesResponse::kNodeListFieldNumber == 2);
    static_assert(wsapi::StartLiveChannelRequest::kRequestIdFieldNumber == 1);
    static_assert(wsapi::MediaPacket::kPacketLengthFieldNumber == 14);
    EXPECT_EQ(wsapi::GetAvailableLiveChannelsRequest::kDeviceIdsFieldNumber, 1);
}

TEST(WebSocketApiSchema, DeclaresEnumerationsInOrderWithTheirValues) {
    struct Row {
        char const* name;
        std::vector<std::pair<char const*, int>> values;
    };
    std::vector<Row> const rows = {
        {"HttpMethod", {{"HM_GET", 0}, {"HM_PUT", 1}, {"HM_POST", 2}, {"HM_DELETE", 3}}},
        {"DeviceType",
         {{"DT_UNKNOWN", 0}, {"DT_ONVIF", 1}, {"DT_AXIS", 2}, {"DT_SAMSUNG", 3}, {"DT_HIKVISION", 4},
          {"DT_RTSP", 5}, {"DT_BASALT_NVR", 6}, {"DT_SEND_PROXY", 7}, {"DT_RECEIVE_PROXY", 8}, {"DT_SDK", 9}}},
        {"DeviceStatus", {{"DS_OFFLINE", 0}, {"DS_INVALID_CREDENTIALS", 1}, {"DS_SSLERROR", 2}, {"DS_ONLINE", 3}}},
        {"EncryptionConfig", {{"EC_DISABLED", 0}, {"EC_REQUIRED", 1}}},
        {"ConnectionFailureType",
         {{"CFT_UNKNOWN", 0}, {"CFT_SYSTEM_ERROR", 1}, {"CFT_RTSP_ERROR", 2}, {"CFT_INVALID_CREDENTIALS", 3},
          {"CFT_NO_PROFILES_AVAILABLE", 4}, {"CFT_PROFILE_NOT_FOUND", 5}}},
        {"SelfTestStatus", {{"STS_FAILED", 0}, {"STS_PASSED", 1}, {"STS_IN_PROGRESS", 2}}},
        {"EventSeverity", {{"ES_NOTIFICATION", 0}, {"ES_CRITICAL", 1}}},
        {"DiskFaultCode",
         {{"DFC_FAULT_UNKNOWN", 0}, {"DFC_WRITE_ERROR", 1}, {"DFC_READ_ERROR", 2}, {"DFC_ERASE_FAIL", 3},
          {"DFC_CHANGE_STATUS_FAIL", 4}}},
        {"PSUStatus", {{"PSU_UNKNOWN", 0}, {"PSU_SUCCESS", 1}, {"PSU_FAILURE", 2}}},
        {"MediaDirection", {{"MD_NONE", 0}, {"MD_FORWARD", 1}, {"MD_BACKWARD", 2}}},
        {"MediaRateControl", {{"MRC_NONE", 0}, {"MRC_ENABLED", 1}, {"MRC_DISABLED", 2}}},
        {"MediaPauseState", {{"MPS_NONE", 0}, {"MPS_PAUSE", 1}, {"MPS_UNPAUSE", 2}}},
        {"MediaPacketFlags",
         {{"PKT_NONE", 0}, {"PKT_ENDOFFRAME", 1}, {"PKT_KEYFRAME", 2}, {"PKT_STARTOFFRAME", 8},
          {"PKT_WHOLEFRAME", 9}, {"PKT_START_OF_GROUP", 16}, {"PKT_END_OF_GROUP", 32}, {"PKT_LAST", 64},
          {"PKT_CONFIG", 128}, {"PKT_MASTER", 256}, {"PKT_DISCONTINUITY", 268435456}}},
        {"MediaMajor", {{"MM_UNKNOWN", 0}, {"MM_VIDEO", 1}, {"MM_AUDIO", 2}, {"MM_DATA", 3}, {"MM_COMPOSITE", 4}}},
        {"MediaType",
         {{"MT_UNKNOWN", 0}, {"MT_VIDEO_H264", 1}, {"MT_VIDEO_H265", 2}, {"MT_VIDEO_JPEG", 3},
          {"MT_VIDEO_MJPEG", 4}, {"MT_VIDEO_MPEG4", 5}, {"MT_AUDIO_ALAW", 6}, {"MT_AUDIO_MULAW", 7},
          {"MT_AUDIO_G726", 8}, {"MT_AUDIO_AAC", 9}, {"MT_DATA_SEQUENTIAL_PATTERN", 10},
          {"MT_TIMELINE_BITSET_RAW", 11}, {"MT_TIMELINE_BITSET_RLE8", 12}, {"MT_TIMELINE_BITSET_RLE16", 13},
          {"MT_COMPOSITE", 14}, {"MT_METADATA", 15}, {"MT_AUDIO_RAW", 16}, {"MT_VIDEO_RAW", 17},
          {"MT_VIDEO_VP9", 18}, {"MT_METADATA_ONVIF", 19}, {"MT_METADATA_ONVIF_GZIP", 20},
          {"MT_METADATA_ONVIF_EXI_ONVIF", 21}, {"MT_METADATA_ONVIF_EXI_EXI", 22}}},
        {"CryptographicHashAlgorithm", {{"CHA_NONE", 0}, {"CHA_SHA256", 1}}},
        {"NodeStatus", {{"NS_UNKNOWN", 0}, {"NS_OK", 1}, {"NS_WARNING", 2}, {"NS_FAILED", 3}}},
    };
    ASSERT_EQ(Schema()->enum_type_count(), static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        auto const* e = Schema()->enum_type(static_cast<int>(i));
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(e->full_name(), std::string("Halvoran.WebSocketApi.") + rows[i].name);
        ASSERT_EQ(e->value_count(), static_cast<int>(rows[i].values.size()));
        for (int v = 0; v < e->value_count(); ++v) {
            EXPECT_EQ(e->value(v)->name(), rows[i].values[v].first);
            EXPECT_EQ(e->value(v)->number(), rows[i].values[v].second);
        }
    }
    // The generated descriptor functions hand out the same descriptors.
    EXPECT_EQ(wsapi::HttpMethod_descriptor(), Schema()->enum_type(0));
    EXPECT_EQ(wsapi::MediaPacketFlags_descriptor(), Schema()->enum_type(12));
    EXPECT_EQ(wsapi::NodeStatus_descriptor(), Schema()->enum_type(16));
}

TEST(WebSocketApiSchema, IsValidAcceptsExactlyTheDeclaredNumbers) {
    struct Row {
        char const* what;
        bool (*isValid)(int);
        int value;
        bool valid;
    };
    Row const rows[] = {
        {"HttpMethod 3", wsapi::HttpMethod_IsValid, 3, true},
        {"HttpMethod 4", wsapi::HttpMethod_IsValid, 4, false},
        {"DeviceType 9", wsapi::DeviceType_IsValid, 9, true},
        {"DeviceType 42", wsapi::DeviceType_IsValid, 42, false},
        {"DeviceType -1", wsapi::DeviceType_IsValid, -1, false},
        {"EncryptionConfig 2", wsapi::EncryptionConfig_IsValid, 2, false},
        {"ConnectionFailureType 5", wsapi::ConnectionFailureType_IsValid, 5, true},
        {"DiskFaultCode 5", wsapi::DiskFaultCode_IsValid, 5, false},
        {"MediaPauseState 2", wsapi::MediaPauseState_IsValid, 2, true},
        {"MediaType 22", wsapi::MediaType_IsValid, 22, true},
        {"MediaType 23", wsapi::MediaType_IsValid, 23, false},
        {"MediaMajor 4", wsapi::MediaMajor_IsValid, 4, true},
        {"NodeStatus -2147483648", wsapi::NodeStatus_IsValid, -2147483647 - 1, false},
        // Flags: only single declared numbers, never combinations.
        {"MediaPacketFlags 9", wsapi::MediaPacketFlags_IsValid, 9, true},
        {"MediaPacketFlags 268435456", wsapi::MediaPacketFlags_IsValid, 268435456, true},
        {"MediaPacketFlags 3", wsapi::MediaPacketFlags_IsValid, 3, false},
        {"MediaPacketFlags 4", wsapi::MediaPacketFlags_IsValid, 4, false},
        {"MediaPacketFlags 11", wsapi::MediaPacketFlags_IsValid, 11, false},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.isValid(row.value), row.valid);
    }
}

TEST(WebSocketApiSchema, EveryMessageIsRegisteredWithTheFactory) {
    for (auto const* descriptor : AllMessages()) {
        SCOPED_TRACE(descriptor->full_name());
        auto const* prototype = google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor);
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetDescriptor(), descriptor);
        EXPECT_EQ(prototype->GetTypeName(), descriptor->full_name());
        EXPECT_EQ(prototype->ByteSizeLong(), 0u);
    }
    EXPECT_EQ(&wsapi::MediaPacket::default_instance(),
              google::protobuf::MessageFactory::generated_factory()->GetPrototype(wsapi::MediaPacket::descriptor()));
}

// The schema compiled into the library is the one in WebSocketApi.proto, as
// Debian's protoc reads that file today.
class WebSocketApiSchemaFile : public testing_support::TempDirTest {};

TEST_F(WebSocketApiSchemaFile, EmbeddedSchemaEqualsTheProtoFile) {
    std::string const command = std::string("'") + WSAPI_PROTOC + "' -I '" + WSAPI_PROTO_DIR + "' -I '" +
                                WSAPI_PROTOBUF_INCLUDE + "' --descriptor_set_out=set.pb WebSocketApi.proto";
    ASSERT_EQ(std::system(command.c_str()), 0);
    google::protobuf::FileDescriptorSet set;
    std::ifstream in("set.pb", std::ios::binary);
    ASSERT_TRUE(set.ParseFromIstream(&in));
    ASSERT_EQ(set.file_size(), 1);

    google::protobuf::FileDescriptorProto embedded;
    Schema()->CopyTo(&embedded);
    google::protobuf::FileDescriptorProto fromFile = set.file(0);
    // protoc fills in JSON names that the embedded copy leaves out.
    for (auto& message : *fromFile.mutable_message_type()) {
        std::vector<google::protobuf::DescriptorProto*> stack{&message};
        while (!stack.empty()) {
            auto* m = stack.back();
            stack.pop_back();
            for (auto& field : *m->mutable_field()) {
                field.clear_json_name();
            }
            for (auto& nested : *m->mutable_nested_type()) {
                stack.push_back(&nested);
            }
        }
    }
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(embedded, fromFile))
        << "embedded:\n" << embedded.DebugString().substr(0, 400);
}

}  // namespace
