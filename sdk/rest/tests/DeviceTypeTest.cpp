/*
 * Checks DeviceType naming: DeviceTypeToString gives "Unknown" for values outside the known set,
 * DeviceTypeFromString matches case-sensitively and falls back to Unknown, and the JSON
 * conversions write the name and need a string when reading.
 */
#include <halvoran/application/core/DeviceType.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

namespace {

using namespace Halvoran::Application::Core;
using testing_support::MessageOf;
using Json = nlohmann::json;

TEST(DeviceType, NamesAreExactAndFallBackToUnknown)
{
    EXPECT_EQ(DeviceTypeToString(DeviceType::RTSP), "RTSP");
    EXPECT_EQ(DeviceTypeToString(DeviceType::SDK), "SDK");
    EXPECT_EQ(DeviceTypeToString(static_cast<DeviceType>(10)), "Unknown");
    EXPECT_EQ(DeviceTypeToString(static_cast<DeviceType>(-1)), "Unknown");
    EXPECT_EQ(DeviceTypeFromString("RTSP"), DeviceType::RTSP);
    EXPECT_EQ(DeviceTypeFromString("rtsp"), DeviceType::Unknown);
    EXPECT_EQ(DeviceTypeFromString(""), DeviceType::Unknown);
    EXPECT_EQ(DeviceTypeFromString("HikVision"), DeviceType::HikVision);
    // Each value from 0 to 9 survives a round trip through its name, so both directions agree and
    // no two values share a name.
    for (int value = 0; value <= 9; ++value) {
        auto const type = static_cast<DeviceType>(value);
        EXPECT_EQ(DeviceTypeFromString(DeviceTypeToString(type)), type);
    }
}

TEST(DeviceType, JsonNeedsAString)
{
    EXPECT_EQ(Json("BasaltNVR").get<DeviceType>(), DeviceType::BasaltNVR);
    Json json = {{"x", 1}};
    // to_json replaces whatever the JSON held, here an object, with the name string.
    to_json(json, DeviceType::Axis);
    EXPECT_EQ(json, Json("Axis"));
    DeviceType type = DeviceType::Onvif;
    // A non-string throws nlohmann's type_error and leaves the target as it was.
    EXPECT_EQ(MessageOf<Json::type_error>([&] { from_json(Json(5), type); }),
              "[json.exception.type_error.302] type must be string, but is number");
    EXPECT_EQ(type, DeviceType::Onvif);
}

} // namespace
