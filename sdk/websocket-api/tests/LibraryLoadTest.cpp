// Loading libnvrlink registers the WebSocket API schema with the process's
// protobuf runtime. This binary holds no copy of the generated classes: all
// it finds comes from the loaded library.
#include "testing/TempDirTest.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

namespace {

using google::protobuf::DescriptorPool;

class WebSocketApiLibraryLoad : public testing_support::TempDirTest {};

TEST_F(WebSocketApiLibraryLoad, RegistersTheSchemaAndEveryMessageType) {
    ASSERT_EQ(DescriptorPool::generated_pool()->FindFileByName("WebSocketApi.proto"), nullptr);

    // Kept loaded: the runtime holds the registered descriptors until exit.
    void* library = dlopen(NVRLINK_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();

    auto const* file = DescriptorPool::generated_pool()->FindFileByName("WebSocketApi.proto");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->message_type_count(), 170);
    EXPECT_EQ(file->enum_type_count(), 17);
    auto const* packetType = DescriptorPool::generated_pool()->FindMessageTypeByName("Halvoran.WebSocketApi.MediaPacket");
    ASSERT_NE(packetType, nullptr);
    auto const* prototype = google::protobuf::MessageFactory::generated_factory()->GetPrototype(packetType);
    ASSERT_NE(prototype, nullptr);

    // The library's own class encodes through the shared runtime.
    std::unique_ptr<google::protobuf::Message> packet(prototype->New());
    packet->GetReflection()->SetUInt64(packet.get(), packetType->FindFieldByName("packet_length"), 2);
    EXPECT_EQ(packet->SerializeAsString(), std::string("\x70\x02", 2));

    // Nothing of the message set is reachable by name through the loader.
    EXPECT_EQ(dlsym(library, "_ZN8Halvoran12WebSocketApi11MediaPacketD1Ev"), nullptr);
    EXPECT_EQ(dlsym(library, "descriptor_table_WebSocketApi_2eproto"), nullptr);
}

}  // namespace
