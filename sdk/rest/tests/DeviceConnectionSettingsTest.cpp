/*
 * Checks the JSON conversions of three connection enums: writing gives each known value its exact
 * name, and reading maps a name back to its value. Encryption is the strict one: an unlisted
 * string, a number or an object makes from_json throw with the value in the message, and the
 * target keeps its earlier value. Null still reads as Disabled. The ONVIF auth and RTSP protocol
 * readers never throw here; on bad input they fall back to All and RtspTcp.
 */
#include <halvoran/application/core/DeviceConnectionSettings.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

namespace {

using namespace Halvoran::Application::Core;
using Device::EncryptionConfiguration;
using Device::OnvifAuthConfiguration;
using testing_support::MessageOf;
using Json = nlohmann::json;

TEST(DeviceConnectionSettings, EncryptionRejectsUnlistedValues)
{
    EXPECT_EQ(Json(EncryptionConfiguration::Required), Json("Required"));
    EXPECT_EQ(Json(EncryptionConfiguration::Disabled), Json("Disabled"));
    // An out-of-range encryption value is written as "Disabled" rather than refused.
    EXPECT_EQ(Json(static_cast<EncryptionConfiguration>(7)), Json("Disabled"));
    EXPECT_EQ(Json("Required").get<EncryptionConfiguration>(), EncryptionConfiguration::Required);
    // Null is not an error for encryption: it reads as Disabled, while the non-null cases below
    // throw.
    EXPECT_EQ(Json(nullptr).get<EncryptionConfiguration>(), EncryptionConfiguration::Disabled);

    // 513 opening brackets plus 513 closing ones make an array nested 513 deep, one past the 512
    // the reader accepts.
    struct Case {
        Json value;
        char const* message;
    } const cases[] = {
        {Json("required"), "invalid encryption configuration attribute: \"required\""},
        {Json(1), "invalid encryption configuration attribute: 1"},
        {Json::object(), "invalid encryption configuration attribute: {}"},
        // Too deep for the error text to hold it.
        {Json::parse(std::string(513, '[') + std::string(513, ']')), "JSON nested deeper than 512 levels"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value.dump());
        // Each case starts from Required, so a failing from_json that still wrote to the target
        // would show as a changed value.
        auto value = EncryptionConfiguration::Required;
        EXPECT_EQ(MessageOf<std::runtime_error>([&] { from_json(c.value, value); }), c.message);
        EXPECT_EQ(value, EncryptionConfiguration::Required);
    }
}

TEST(DeviceConnectionSettings, OnvifAuthAndRtspFallBack)
{
    EXPECT_EQ(Json(OnvifAuthConfiguration::UserTokenProfile), Json("UserTokenProfile"));
    EXPECT_EQ(Json("Digest").get<OnvifAuthConfiguration>(), OnvifAuthConfiguration::Digest);
    // Wrong case, a name outside the known set, null and a number all read as All without
    // throwing.
    for (auto const& value : {Json("digest"), Json("All"), Json(nullptr), Json(1)}) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(value.get<OnvifAuthConfiguration>(), OnvifAuthConfiguration::All);
    }
    EXPECT_EQ(Json(RtspProtocol::RtspMulticast), Json("RtspMulticast"));
    // Each name survives reading and writing back unchanged.
    for (auto const name : {"RtspUdp", "RtspTcp", "RtspMulticast", "RtspHttp"}) {
        EXPECT_EQ(Json(Json(name).get<RtspProtocol>()), Json(name));
    }
    EXPECT_EQ(Json(nullptr).get<RtspProtocol>(), RtspProtocol::RtspTcp);
    EXPECT_EQ(Json("rtspudp").get<RtspProtocol>(), RtspProtocol::RtspTcp);

    // Writing an out-of-range value leaves the JSON as it was, neither throwing nor writing a
    // fallback name, so the earlier string survives both calls.
    Json untouched = "kept";
    to_json(untouched, static_cast<RtspProtocol>(9));
    to_json(untouched, static_cast<OnvifAuthConfiguration>(9));
    EXPECT_EQ(untouched, Json("kept"));
}

} // namespace
