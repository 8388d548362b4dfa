/*
 * Checks the JSON form of RestfulNvrSource and its parts: digital inputs, relay outputs,
 * per-profile track lists and media attributes. Writing puts out both the flat profile list and
 * the newer per-profile track list. Reading accepts either list and builds tracks from the flat
 * one when the newer one is missing or null. Members of the wrong JSON type fail with the
 * library's type error, while numeric media attributes also accept floats and booleans.
 */
#include <halvoran/application/nvr/RestfulNvrSource.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

namespace {

using namespace Halvoran::Application::NVR;
using Halvoran::Application::Core::DeviceType;
using testing_support::MessageOf;
using Json = nlohmann::json;

// Builds a source with one profile and one track, used both as the value written and as the value
// expected after reading back.
RestfulNvrSource Camera()
{
    RestfulNvrSource source;
    source.address = "10.0.0.5:554";
    source.type = DeviceType::Onvif;
    source.available_profiles_v2 = {{"cam1/main", {"cam1/main/h264/0"}}};
    return source;
}

TEST(RestfulNvrSource, WritesBothProfileFormsInKeyOrder)
{
    // The flat available_profiles list is derived from the profile names in available_profiles_v2,
    // and digital_inputs and relay_outputs are written even when empty.
    EXPECT_EQ(Json(Camera()).dump(),
              R"({"address":"10.0.0.5:554","available_profiles":["cam1/main"],)"
              R"("available_profiles_v2":[{"available_tracks":["cam1/main/h264/0"],"profile":"cam1/main"}],)"
              R"("digital_inputs":[],"relay_outputs":[],"type":"Onvif"})");
    EXPECT_EQ(Json(Camera()).get<RestfulNvrSource>(), Camera());
}

TEST(RestfulNvrSource, OlderProfileListGivesH264Tracks)
{
    // With only the flat list, each profile name gets a single track formed by appending /h264/0,
    // so cam1/main becomes cam1/main/h264/0; an absent address and type stay empty and Unknown.
    auto const source = Json::parse(R"({"available_profiles":["cam1/main","cam2/sub"]})").get<RestfulNvrSource>();
    ASSERT_EQ(source.available_profiles_v2.size(), 2u);
    EXPECT_EQ(source.available_profiles_v2[0], (RestfulNvrTrackInformation{"cam1/main", {"cam1/main/h264/0"}}));
    EXPECT_EQ(source.available_profiles_v2[1], (RestfulNvrTrackInformation{"cam2/sub", {"cam2/sub/h264/0"}}));
    EXPECT_EQ(source.address, "");
    EXPECT_EQ(source.type, DeviceType::Unknown);

    // A null available_profiles_v2 counts as absent, so the flat list is used, and a null type
    // also leaves Unknown.
    auto const fallback =
        Json::parse(R"({"available_profiles_v2":null,"available_profiles":["a/b"],"type":null})").get<RestfulNvrSource>();
    EXPECT_EQ(fallback.available_profiles_v2, (std::vector<RestfulNvrTrackInformation>{{"a/b", {"a/b/h264/0"}}}));
    // An entry in the newer list that is not an object reads as an entry with an empty profile and
    // no tracks, not as an error.
    auto const odd = Json::parse(R"({"available_profiles_v2":["text"]})").get<RestfulNvrSource>();
    EXPECT_EQ(odd.available_profiles_v2, (std::vector<RestfulNvrTrackInformation>{{"", {}}}));
}

TEST(RestfulNvrSource, BadMembersFail)
{
    struct Case {
        char const* document;
        char const* message;
    } const cases[] = {
        {R"({"type":1})", "[json.exception.type_error.302] type must be string, but is number"},
        {R"({"address":[]})", "[json.exception.type_error.302] type must be string, but is array"},
        {R"({"available_profiles":"x"})", "[json.exception.type_error.302] type must be array, but is string"},
        {R"({"available_profiles_v2":[{"available_tracks":[1]}]})",
         "[json.exception.type_error.302] type must be string, but is number"},
    };
    // Each case puts one member of the wrong type, including inside a nested track list; the
    // message names the JSON type expected and the one found.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(MessageOf<Json::type_error>([&] { (void)Json::parse(c.document).get<RestfulNvrSource>(); }),
                  c.message);
    }
}

TEST(RestfulNvrSource, InputsAndOutputsWriteTheirTokenOnlyWhenSet)
{
    // An empty onvif token is left out of the written object, while a set one is written after the
    // name.
    EXPECT_EQ(Json(RestfulNvrDigitalInputInformation{"m/d/1", ""}).dump(), R"({"name":"m/d/1"})");
    EXPECT_EQ(Json(RestfulNvrRelayOutputInformation{"m/d/1", "ab12"}).dump(), R"({"name":"m/d/1","onvif_token":"ab12"})");
}

TEST(RestfulNvrSourceMediaAttributes, NumbersAndBooleansRead)
{
    EXPECT_EQ(Json(RestfulNvrSourceMediaAttributes{1920, 1080, 250}).dump(),
              R"({"frame_rate_x10":250,"height":1080,"width":1920})");
    // A float width is truncated, so 1920.7 gives 1920; a boolean true reads as 1 and a null as 0,
    // yet a string is still refused.
    EXPECT_EQ(Json::parse(R"({"width":1920.7})").get<RestfulNvrSourceMediaAttributes>().width, 1920);
    EXPECT_EQ(Json::parse(R"({"width":true,"height":null})").get<RestfulNvrSourceMediaAttributes>(),
              (RestfulNvrSourceMediaAttributes{1, 0, 0}));
    EXPECT_EQ(MessageOf<Json::type_error>(
                  [] { (void)Json::parse(R"({"height":"1"})").get<RestfulNvrSourceMediaAttributes>(); }),
              "[json.exception.type_error.302] type must be number, but is string");
}

} // namespace
