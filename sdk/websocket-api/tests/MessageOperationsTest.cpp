// Value operations of the generated classes: merge, copy, clear, allocation,
// cached sizes and the accessors of sub-messages and oneofs.
#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include "WireBytes.h"

#include <google/protobuf/arena.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace wsapi = Halvoran::WebSocketApi;
using google::protobuf::util::MessageDifferencer;
using wsapi_test::Bytes;
using wsapi_test::Hex;

bool IsNegativeZero(double value) {
    return value == 0.0 && std::signbit(value);
}

template <typename T>
T Decode(char const* hex) {
    T message;
    std::string const bytes = Bytes(hex);
    EXPECT_TRUE(message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    return message;
}

TEST(WebSocketApiMerge, TakesOnlyNonZeroScalarsAndNonEmptyStrings) {
    wsapi::MediaChannel target;
    target.set_id("abc");
    target.set_recording_start_time(7);
    target.set_recording_end_time(7);
    target.set_is_active(true);

    wsapi::MediaChannel source;
    source.set_recording_end_time(5);  // start 0, empty id, is_active false
    target.MergeFrom(source);
    EXPECT_EQ(target.recording_start_time(), 7u);
    EXPECT_EQ(target.recording_end_time(), 5u);
    EXPECT_TRUE(target.is_active());
    EXPECT_EQ(target.id(), "abc");

    source.set_id("xyz");
    target.MergeFrom(source);
    EXPECT_EQ(target.id(), "xyz");

    wsapi::MediaPacket packet;
    packet.set_hash("abc");
    packet.MergeFrom(wsapi::MediaPacket());
    EXPECT_EQ(packet.hash(), "abc");
}

TEST(WebSocketApiMerge, FailedResponseMergedIntoSuccessStaysSuccessUntilCopied) {
    wsapi::CreateDeviceResponse target;
    target.set_success(true);
    wsapi::CreateDeviceResponse failed;
    failed.set_error_message("refused");
    target.MergeFrom(failed);
    EXPECT_TRUE(target.success());
    EXPECT_EQ(target.error_message(), "refused");

    target.CopyFrom(failed);
    EXPECT_FALSE(target.success());
}

TEST(WebSocketApiMerge, FloatingPointFieldsFollowTheInstalledRuntime) {
    // protobuf 3.21 tests the bits of a float or double, not its value: -0.0
    // is taken by a merge, is kept by CopyFrom and is written. protobuf 3.5
    // compared with 0.0 and dropped it. NaN is taken by both.
    wsapi::DiskTemperatureEvent target;
    target.set_temperature(2.5);
    wsapi::DiskTemperatureEvent source;
    source.set_temperature(0.0);
    target.MergeFrom(source);
    EXPECT_EQ(target.temperature(), 2.5) << "+0.0 is not taken";

    source.set_temperature(-0.0);
    target.MergeFrom(source);
    EXPECT_TRUE(IsNegativeZero(target.temperature())) << "-0.0 is taken by protobuf 3.21";

    source.set_temperature(std::numeric_limits<double>::quiet_NaN());
    target.MergeFrom(source);
    EXPECT_TRUE(std::isnan(target.temperature()));

    wsapi::FloatRange range;
    range.set_min(-0.0f);
    wsapi::FloatRange copied;
    copied.CopyFrom(range);
    EXPECT_TRUE(std::signbit(copied.min())) << "CopyFrom keeps -0.0 in protobuf 3.21";
    wsapi::FloatRange constructed(range);
    EXPECT_TRUE(std::signbit(constructed.min()));
}

TEST(WebSocketApiMerge, OneofTakesTheSourceMemberEvenWhenZero) {
    {
        SCOPED_TRACE("a result message replaces an error text");
        wsapi::GetMediaChannelsResponse target;
        target.set_error_message("old");
        wsapi::GetMediaChannelsResponse source;
        source.mutable_channels_list()->add_channels()->set_id("dev/x/cam");
        target.MergeFrom(source);
        EXPECT_EQ(target.content_case(), wsapi::GetMediaChannelsResponse::kChannelsList);
        EXPECT_TRUE(MessageDifferencer::Equals(target.channels_list(), source.channels_list()));
        EXPECT_EQ(target.error_message(), "");
    }
    {
        SCOPED_TRACE("an empty error text is still a case");
        wsapi::GetMediaChannelsResponse target;
        target.mutable_channels_list()->add_channels();
        wsapi::GetMediaChannelsResponse source;
        source.set_error_message("");
        target.MergeFrom(source);
        EXPECT_EQ(target.content_case(), wsapi::GetMediaChannelsResponse::kErrorMessage);
        EXPECT_EQ(target.error_message(), "");
    }
    {
        SCOPED_TRACE("present false is still a case");
        wsapi::HasDeviceResponse target;
        target.set_error_message("x");
        wsapi::HasDeviceResponse source;
        source.set_present(false);
        target.MergeFrom(source);
        EXPECT_EQ(target.content_case(), wsapi::HasDeviceResponse::kPresent);
        EXPECT_FALSE(target.present());
    }
    {
        SCOPED_TRACE("a source without case changes nothing");
        wsapi::WebSocketApiRequestEvent target;
        target.set_payload_as_json("{}");
        target.MergeFrom(wsapi::WebSocketApiRequestEvent());
        EXPECT_EQ(target.payload_case(), wsapi::WebSocketApiRequestEvent::kPayloadAsJson);
    }
    {
        SCOPED_TRACE("the same message member merges");
        wsapi::GetDeviceResponse target;
        target.mutable_device()->set_id("a");
        wsapi::GetDeviceResponse source;
        source.mutable_device()->set_type(wsapi::DT_ONVIF);
        target.MergeFrom(source);
        EXPECT_EQ(target.device().id(), "a");
        EXPECT_EQ(target.device().type(), wsapi::DT_ONVIF);
    }
}

TEST(WebSocketApiMerge, PresentSubMessagesStayPresent) {
    wsapi::DeviceInformation source;
    source.mutable_net_address();
    wsapi::DeviceInformation target;
    target.MergeFrom(source);
    EXPECT_TRUE(target.has_net_address());

    wsapi::PtzAbsoluteMoveRequest move;
    wsapi::PtzAbsoluteMoveRequest zeroPan;
    zeroPan.mutable_pan()->set_value(0.0f);
    move.MergeFrom(zeroPan);
    EXPECT_TRUE(move.has_pan());
    EXPECT_EQ(move.pan().value(), 0.0f);

    move.mutable_pan()->set_value(3.0f);
    move.MergeFrom(zeroPan);
    EXPECT_EQ(move.pan().value(), 3.0f) << "a present 0.0 makes nothing absent and changes no value";

    wsapi::PtzAbsoluteMoveRequest onePointFive;
    onePointFive.mutable_pan()->set_value(1.5f);
    move.MergeFrom(onePointFive);
    EXPECT_EQ(move.pan().value(), 1.5f);
    EXPECT_FALSE(move.has_tilt());
}

TEST(WebSocketApiMerge, AnyPayloadMergesAsAnOpaquePair) {
    wsapi::Event target;
    target.mutable_event_payload()->set_type_url("type.googleapis.com/Halvoran.WebSocketApi.DiskFaultEvent");
    target.mutable_event_payload()->set_value("old");
    wsapi::Event source;
    source.mutable_event_payload()->set_value("new");
    target.MergeFrom(source);
    EXPECT_EQ(target.event_payload().type_url(), "type.googleapis.com/Halvoran.WebSocketApi.DiskFaultEvent");
    EXPECT_EQ(target.event_payload().value(), "new");
}

TEST(WebSocketApiMerge, AppendsListsAsDeepCopies) {
    wsapi::DiskStepEvent steps = Decode<wsapi::DiskStepEvent>("0A 02 01 02");
    steps.MergeFrom(Decode<wsapi::DiskStepEvent>("0A 01 03"));
    EXPECT_EQ(std::vector<std::uint64_t>(steps.previous_slots().begin(), steps.previous_slots().end()),
              (std::vector<std::uint64_t>{1, 2, 3}));

    wsapi::DeviceInformationList target;
    target.add_devices()->set_id("a");
    wsapi::DeviceInformationList source;
    source.add_devices()->set_id("b");
    target.MergeFrom(source);
    source.mutable_devices(0)->set_id("changed");
    ASSERT_EQ(target.devices_size(), 2);
    EXPECT_EQ(target.devices(1).id(), "b");
}

TEST(WebSocketApiMerge, CarriesUnknownFields) {
    auto const source = Decode<wsapi::GetMediaChannelsResponse>("08 01 A0 01 05");
    wsapi::GetMediaChannelsResponse target;
    target.MergeFrom(source);
    EXPECT_EQ(Hex(target.SerializeAsString()), "08 01 A0 01 05");

    wsapi::GetMediaChannelsResponse copy(source);
    EXPECT_EQ(Hex(copy.SerializeAsString()), "08 01 A0 01 05");

    copy.Clear();
    EXPECT_EQ(copy.SerializeAsString(), "");
}

TEST(WebSocketApiMerge, GenericMergeTakesADynamicMessageOfTheSameType) {
    google::protobuf::DynamicMessageFactory factory;
    std::unique_ptr<google::protobuf::Message> dynamic(
        factory.GetPrototype(wsapi::NetworkAddress::descriptor())->New());
    std::string const bytes = Bytes("0A 01 61 10 05");
    ASSERT_TRUE(dynamic->ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));

    wsapi::NetworkAddress address;
    address.set_port(9);
    google::protobuf::Message& asMessage = address;
    asMessage.MergeFrom(*dynamic);
    EXPECT_EQ(address.ip(), "a");
    EXPECT_EQ(address.port(), 5u);
}

TEST(WebSocketApiCopy, CopiesEveryLevelOfANodeTree) {
    wsapi::Node root;
    root.set_id("root");
    wsapi::Node* deepest = &root;
    for (int level = 0; level < 10; ++level) {
        deepest = deepest->mutable_subnodes()->add_nodes();
        deepest->set_id("n" + std::to_string(level));
    }
    deepest->set_status(wsapi::NS_FAILED);

    wsapi::Node copy(root);
    wsapi::Node assigned;
    assigned = root;
    deepest->set_status(wsapi::NS_OK);
    for (auto const* tree : {&copy, &assigned}) {
        wsapi::Node const* node = tree;
        for (int level = 0; level < 10; ++level) {
            ASSERT_EQ(node->subnodes().nodes_size(), 1);
            node = &node->subnodes().nodes(0);
        }
        EXPECT_EQ(node->id(), "n9");
        EXPECT_EQ(node->status(), wsapi::NS_FAILED);
    }
}

TEST(WebSocketApiCopy, CopyFromItselfChangesNothing) {
    wsapi::GetDeviceResponse response;
    response.set_success(true);
    response.mutable_device()->set_id("a");
    response.CopyFrom(response);
    EXPECT_TRUE(response.success());
    EXPECT_EQ(response.device().id(), "a");
}

TEST(WebSocketApiCopy, MoveLeavesTheSourceEmptyAndSwapExchanges) {
    wsapi::MediaPacket packet;
    packet.set_source_id("cam");
    packet.mutable_media_description()->set_width(640);
    wsapi::MediaPacket moved(std::move(packet));
    EXPECT_EQ(moved.source_id(), "cam");
    EXPECT_EQ(moved.media_description().width(), 640);
    EXPECT_FALSE(packet.has_media_description());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(packet.source_id(), "");              // NOLINT(bugprone-use-after-move)

    wsapi::MediaPacket other;
    other.set_packet_id(4);
    other.Swap(&moved);
    EXPECT_EQ(other.source_id(), "cam");
    EXPECT_EQ(moved.packet_id(), 4u);
    EXPECT_FALSE(moved.has_media_description());
}

TEST(WebSocketApiClear, ResetsEveryFieldButTheCachedSize) {
    auto device = Decode<wsapi::DeviceInformation>("0A 01 61 12 02 10 05 18 09 22 01 75 30 03 38 07 40 01 60 01");
    ASSERT_TRUE(device.has_net_address());
    size_t const size = device.ByteSizeLong();
    device.Clear();
    EXPECT_FALSE(device.has_net_address());
    EXPECT_EQ(device.id(), "");
    EXPECT_EQ(device.username(), "");
    EXPECT_EQ(device.type(), wsapi::DT_UNKNOWN);
    EXPECT_EQ(device.status(), wsapi::DS_OFFLINE);
    EXPECT_EQ(device.data_rate_limit_kbps(), 0u);
    EXPECT_EQ(device.encryption(), wsapi::EC_DISABLED);
    EXPECT_EQ(device.GetReflection()->GetUnknownFields(device).field_count(), 0);
    EXPECT_EQ(device.GetCachedSize(), static_cast<int>(size));

    wsapi::PtzStatus status;
    status.mutable_current_zoom()->set_value(2.0f);
    status.clear_current_zoom();
    EXPECT_FALSE(status.has_current_zoom());

    wsapi::GetCertificateResponse response;
    response.set_certificate_content("pem");
    response.clear_content();
    EXPECT_EQ(response.content_case(), wsapi::GetCertificateResponse::CONTENT_NOT_SET);
}

TEST(WebSocketApiClear, DiscardUnknownFieldsReachesSubMessages) {
    auto request = Decode<wsapi::CreateDeviceRequest>("0A 03 A0 01 01 A0 01 02");
    request.DiscardUnknownFields();
    EXPECT_EQ(Hex(request.SerializeAsString()), "0A 00");
}

TEST(WebSocketApiCachedSize, IsSetOnlyByComputingTheSize) {
    wsapi::GetDevicesResponse response;
    EXPECT_EQ(response.GetCachedSize(), 0);
    response.set_success(true);
    EXPECT_EQ(response.GetCachedSize(), 0);
    EXPECT_EQ(response.ByteSizeLong(), 2u);
    EXPECT_EQ(response.GetCachedSize(), 2);

    wsapi::CreateDeviceRequest request;
    request.mutable_device()->mutable_net_address()->set_port(10000);
    request.ByteSizeLong();
    EXPECT_EQ(request.device().GetCachedSize(), 5);
    EXPECT_EQ(request.device().net_address().GetCachedSize(), 3);
}

TEST(WebSocketApiNew, MakesAnEmptyObjectOfTheSameClass) {
    wsapi::MediaPacket packet;
    packet.set_packet_id(1);
    google::protobuf::Message const& asMessage = packet;
    std::unique_ptr<google::protobuf::Message> fresh(asMessage.New());
    ASSERT_NE(dynamic_cast<wsapi::MediaPacket*>(fresh.get()), nullptr);
    EXPECT_EQ(fresh->ByteSizeLong(), 0u);
    EXPECT_EQ(fresh->GetArena(), nullptr);

    // protobuf 3.21 builds the object inside the arena; 3.5 built it on the
    // heap and handed it to the arena. Either way the arena destroys it.
    google::protobuf::Arena arena;
    auto* onArena = asMessage.New(&arena);
    ASSERT_NE(dynamic_cast<wsapi::MediaPacket*>(onArena), nullptr);
    EXPECT_EQ(onArena->GetArena(), &arena);
}

TEST(WebSocketApiAccessors, AbsentSubMessageReadsAsTheDefaultInstance) {
    wsapi::MediaPacket packet;
    EXPECT_EQ(&packet.media_description(), &wsapi::MediaDescription::default_instance());
    EXPECT_FALSE(packet.has_media_description());
    EXPECT_EQ(packet.media_description().frame_rate_x10(), 0);
    packet.mutable_media_description();
    EXPECT_TRUE(packet.has_media_description());

    std::unique_ptr<wsapi::MediaDescription> released(packet.release_media_description());
    ASSERT_NE(released, nullptr);
    EXPECT_FALSE(packet.has_media_description());
    packet.set_allocated_media_description(released.release());
    EXPECT_TRUE(packet.has_media_description());

    EXPECT_FALSE(wsapi::Node::default_instance().has_subnodes());
    EXPECT_EQ(&wsapi::Node::default_instance().subnodes(), &wsapi::NodeList::default_instance());
    EXPECT_EQ(wsapi::Node().subnodes().nodes_size(), 0);
}

TEST(WebSocketApiAccessors, OneofSetAllocatedClearsFirst) {
    wsapi::GetSecurityConfigResponse response;
    response.set_error_message("old");
    auto* config = new wsapi::SecurityConfig;
    config->set_https_config("on");
    response.set_allocated_security_config(config);
    EXPECT_EQ(response.content_case(), wsapi::GetSecurityConfigResponse::kSecurityConfig);
    EXPECT_EQ(&response.security_config(), config);

    response.set_allocated_security_config(nullptr);
    EXPECT_EQ(response.content_case(), wsapi::GetSecurityConfigResponse::CONTENT_NOT_SET);

    wsapi::RemoveDeviceRequest remove;
    remove.set_id("a");
    remove.mutable_net_address()->set_port(1);
    EXPECT_EQ(remove.content_case(), wsapi::RemoveDeviceRequest::kNetAddress);
    EXPECT_EQ(remove.id(), "") << "reading the member that is not set gives its zero value";
    EXPECT_EQ(remove.ByteSizeLong(), 4u);
}

}  // namespace
