/*
 * Checks PtzPreset's JSON conversion and its comparisons. to_json adds its three keys to an
 * existing object and keeps the other keys. from_json throws nlohmann exceptions on bad input
 * without changing the target. Equality and ordering use only the token, compared byte by byte.
 */
#include <halvoran/application/ptz/PtzPreset.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Halvoran::Application::Ptz::PtzPreset;
using testing_support::MessageOf;
using Json = nlohmann::json;

TEST(PtzPreset, JsonRoundTrip)
{
    PtzPreset const preset("profile", "tok", "Door");
    // The preexisting "keep" key must survive to_json.
    Json json = {{"keep", true}};
    to_json(json, preset);
    EXPECT_EQ(json.dump(), R"({"friendly_name":"Door","keep":true,"ptz_token":"tok","source_profile_id":"profile"})");
    // Reading ignores the extra key.
    auto const read = json.get<PtzPreset>();
    EXPECT_EQ(read.SourceProfileId(), "profile");
    EXPECT_EQ(read.Token(), "tok");
    EXPECT_EQ(read.FriendlyName(), "Door");
    auto const list = Json::array({json, json}).get<std::vector<PtzPreset>>();
    EXPECT_EQ(list.size(), 2u);
}

TEST(PtzPreset, BadDocumentsFailAndLeaveTheTarget)
{
    struct Case {
        char const* document;
        char const* message;
    } const cases[] = {
        {R"({"source_profile_id":"p","ptz_token":"t"})",
         "[json.exception.out_of_range.403] key 'friendly_name' not found"},
        {R"({})", "[json.exception.out_of_range.403] key 'source_profile_id' not found"},
        {R"([])", "[json.exception.type_error.304] cannot use at() with array"},
        {R"({"source_profile_id":"p","ptz_token":1,"friendly_name":"f"})",
         "[json.exception.type_error.302] type must be string, but is number"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.document);
        PtzPreset preset("a", "b", "c");
        EXPECT_EQ(MessageOf<Json::exception>([&] { from_json(Json::parse(c.document), preset); }), c.message);
        // The name is still "c", so a failed read leaves the target unchanged.
        EXPECT_EQ(preset.FriendlyName(), "c");
    }
}

TEST(PtzPreset, ComparesAndOrdersByTokenBytes)
{
    PtzPreset const ten("x", "10", "ten");
    PtzPreset const nine("y", "9", "nine");
    // Profile and name differ but the tokens match, so the presets are equal.
    EXPECT_EQ(PtzPreset("a", "10", "b"), ten);
    EXPECT_NE(ten, nine);
    // "10" sorts before "9" because '1' is below '9'.
    EXPECT_LT(ten, nine);
    EXPECT_LE(ten, nine);
    EXPECT_GT(nine, ten);
    EXPECT_GE(nine, nine);
    EXPECT_LE(ten, PtzPreset("other", "10", "other"));
    std::vector<PtzPreset> presets{nine, PtzPreset("", "1", ""), ten};
    std::sort(presets.begin(), presets.end());
    EXPECT_EQ(presets[0].Token(), "1");
    EXPECT_EQ(presets[1].Token(), "10");
    EXPECT_EQ(presets[2].Token(), "9");
}

} // namespace
