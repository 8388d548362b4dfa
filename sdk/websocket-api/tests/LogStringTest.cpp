#include "halvoran/websocketapi/LogString.h"

#include <halvoran/websocketapi/WebSocketApi.pb.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace wsapi = Halvoran::WebSocketApi;
using wsapi::ToLogString;

bool Contains(std::string const& text, std::string const& part) {
    return text.find(part) != std::string::npos;
}

TEST(WebSocketApiLogString, BlanksSecretsAndKeepsTheRest) {
    struct Row {
        char const* what;
        std::unique_ptr<google::protobuf::Message> message;
        char const* secret;
        char const* kept;
    };
    auto device = std::make_unique<wsapi::CreateDeviceRequest>();
    device->mutable_device()->set_id("cam-7");
    device->mutable_device()->set_username("admin");
    device->mutable_device()->set_password("hunter2");
    auto key = std::make_unique<wsapi::SetPrivateKeyRequest>();
    key->set_key_content("-----BEGIN PRIVATE KEY-----");
    auto add = std::make_unique<wsapi::AddCertificateToStoreRequest>();
    add->set_filename("ca.pem");
    add->set_session_token("tok-123");
    auto session = std::make_unique<wsapi::CreateCertificateStoreSessionResponse>();
    session->set_success(true);
    session->set_session_token("tok-456");
    auto list = std::make_unique<wsapi::GetDevicesResponse>();
    list->mutable_device_list()->add_devices()->set_id("a");
    list->mutable_device_list()->add_devices()->set_password("pw-in-list");

    std::vector<Row> rows;
    rows.push_back({"device password", std::move(device), "hunter2", "admin"});
    rows.push_back({"private key", std::move(key), "BEGIN PRIVATE KEY", "key_content"});
    rows.push_back({"session token of a request", std::move(add), "tok-123", "ca.pem"});
    rows.push_back({"session token of a oneof", std::move(session), "tok-456", "success: true"});
    rows.push_back({"password in a list element", std::move(list), "pw-in-list", "id: \"a\""});
    for (auto const& row : rows) {
        SCOPED_TRACE(row.what);
        std::string const text = ToLogString(*row.message);
        EXPECT_FALSE(Contains(text, row.secret)) << text;
        EXPECT_TRUE(Contains(text, row.kept)) << text;
        EXPECT_TRUE(Contains(text, std::string(wsapi::kHiddenValue))) << text;
        // The message itself is untouched.
        EXPECT_TRUE(Contains(row.message->DebugString(), row.secret));
    }
}

TEST(WebSocketApiLogString, LeavesMessagesWithoutSecretsAsDebugStringPrintsThem) {
    wsapi::MediaPacket packet;
    packet.set_source_id("cam-1");
    packet.mutable_media_description()->set_width(1920);
    EXPECT_EQ(ToLogString(packet), packet.DebugString());

    wsapi::DeviceInformation empty;
    empty.set_id("x");
    EXPECT_EQ(ToLogString(empty), empty.DebugString()) << "an empty password stays empty";
}

TEST(WebSocketApiLogString, BlanksSecretsInsidePackedPayloads) {
    wsapi::DeviceAddedEvent added;
    added.mutable_device_info()->set_id("cam-9");
    added.mutable_device_info()->set_password("s3cret");
    wsapi::Event event;
    event.set_event_type("DeviceAdded");
    event.mutable_event_payload()->PackFrom(added);

    std::string const text = ToLogString(event);
    EXPECT_FALSE(Contains(text, "s3cret")) << text;
    EXPECT_TRUE(Contains(text, "cam-9")) << text;
    EXPECT_TRUE(Contains(event.DebugString(), "s3cret")) << "the runtime expands packed payloads";
}

TEST(WebSocketApiLogString, HidesAPayloadOfOursThatCannotBeRead) {
    wsapi::Event event;
    event.mutable_event_payload()->set_type_url("type.googleapis.com/Halvoran.WebSocketApi.DeviceAddedEvent");
    // A DeviceAddedEvent cut short after the password's bytes.
    event.mutable_event_payload()->set_value(std::string("\x0A\x20\x2A\x06s3cret", 10));
    std::string const text = ToLogString(event);
    EXPECT_FALSE(Contains(text, "s3cret")) << text;
    EXPECT_TRUE(Contains(text, "DeviceAddedEvent")) << text;
}

TEST(WebSocketApiLogString, HidesPayloadsPackedTooDeepToWalk) {
    wsapi::DeviceAddedEvent added;
    added.mutable_device_info()->set_password("s3cret");
    wsapi::Event event;
    event.mutable_event_payload()->PackFrom(added);
    for (int level = 0; level < 80; ++level) {
        wsapi::Event outer;
        outer.mutable_event_payload()->PackFrom(event);
        event = outer;
    }
    std::string const text = ToLogString(event);
    EXPECT_FALSE(Contains(text, "s3cret"));
    EXPECT_TRUE(Contains(text, std::string(wsapi::kHiddenValue)));
}

TEST(WebSocketApiLogString, KnowsTheSecretFieldsByFullName) {
    EXPECT_TRUE(wsapi::IsSecretField("Halvoran.WebSocketApi.DeviceInformation.password"));
    EXPECT_TRUE(wsapi::IsSecretField("Halvoran.WebSocketApi.SetPrivateKeyRequest.key_content"));
    EXPECT_TRUE(wsapi::IsSecretField("Halvoran.WebSocketApi.CommitCertificateStoreSessionRequest.session_token"));
    EXPECT_FALSE(wsapi::IsSecretField("Halvoran.WebSocketApi.DeviceInformation.username"));
    EXPECT_FALSE(wsapi::IsSecretField("Halvoran.WebSocketApi.SetCertificateRequest.certificate_content"));
    // Every name in the list is a string field of the schema.
    for (auto const* name : {"Halvoran.WebSocketApi.DeviceInformation.password",
                             "Halvoran.WebSocketApi.SetPrivateKeyRequest.key_content",
                             "Halvoran.WebSocketApi.AddCertificateToStoreRequest.session_token",
                             "Halvoran.WebSocketApi.DeleteCertificateFromStoreRequest.session_token",
                             "Halvoran.WebSocketApi.GetSessionStoreListRequest.session_token",
                             "Halvoran.WebSocketApi.CreateCertificateStoreSessionResponse.session_token",
                             "Halvoran.WebSocketApi.CommitCertificateStoreSessionRequest.session_token"}) {
        auto const* field = google::protobuf::DescriptorPool::generated_pool()->FindFieldByName(name);
        ASSERT_NE(field, nullptr) << name;
        EXPECT_EQ(field->type(), google::protobuf::FieldDescriptor::TYPE_STRING) << name;
        EXPECT_TRUE(wsapi::IsSecretField(name)) << name;
    }
}

}  // namespace
