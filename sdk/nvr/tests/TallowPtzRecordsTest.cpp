/*
 * Checks the JSON form of the Tallow PTZ records: live channels and their tracks, absolute,
 * relative and continuous moves, stop requests, status, and channel and device requests. The move
 * writers set their own keys on the target, write an empty PtzVector as null and leave an absent
 * speed unwritten. Readers differ in what a failure leaves behind. The live-channel and status
 * readers keep the target unchanged, while the stop request keeps the members it read before the
 * failure. Floats are truncated into integer members but refused with out_of_range 406 when the
 * member cannot hold them.
 */
#include <halvoran/modules/tallow/TallowPtzRecords.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Halvoran::Modules::Tallow;
using testing_support::MessageOf;
using Json = nlohmann::json;

TEST(TallowPtzRecords, LiveChannelsWithTracks)
{
    // A track's frame rate is written under frameratex10, and keys appear in sorted order.
    TallowLiveChannel const channel{"c1", true, {{"t1", 1920, 1080, 250}}};
    EXPECT_EQ(Json(channel).dump(),
              R"({"id":"c1","ptz_supported":true,"tracks":[{"frameratex10":250,"height":1080,"id":"t1","width":1920}]})");
    auto const read = Json(channel).get<TallowLiveChannel>();
    ASSERT_EQ(read.tracks.size(), 1u);
    EXPECT_EQ(read.tracks[0].width, 1920);
    EXPECT_EQ(Json(TallowLiveChannel{"e", false, {}}).dump(), R"({"id":"e","ptz_supported":false,"tracks":[]})");
    EXPECT_TRUE(Json::parse(R"({"id":"e","ptz_supported":false,"tracks":[]})").get<TallowLiveChannel>().tracks.empty());

    // A tracks object instead of an array, and a track without a width, both fail, and in neither
    // case is the new id stored.
    TallowLiveChannel kept{"kept", false, {}};
    EXPECT_EQ(MessageOf<Json::type_error>(
                  [&] { from_json(Json::parse(R"({"id":"x","ptz_supported":true,"tracks":{}})"), kept); }),
              "[json.exception.type_error.302] type must be array, but is object");
    EXPECT_EQ(MessageOf<Json::out_of_range>([&] {
                  from_json(Json::parse(R"({"id":"x","ptz_supported":true,"tracks":[{"id":"t"}]})"), kept);
              }),
              "[json.exception.out_of_range.403] key 'width' not found");
    EXPECT_EQ(kept.id, "kept");
    // true reads as 1 and 1279.9 truncates to 1279.
    auto const track = Json::parse(R"({"id":"t","width":true,"height":1279.9,"frameratex10":0})").get<TallowLiveTrack>();
    EXPECT_EQ(track.width, 1);
    EXPECT_EQ(track.height, 1279);
}

TEST(TallowPtzRecords, MoveRequestsSetKeysAndKeepAnAbsentSpeed)
{
    // The target already holds a speed, and the request has none, so to_json leaves that key in
    // place. It sets only position and profile_token, writing just the pan axis that is set.
    Json json = {{"speed", {{"pan", 2.0}}}};
    to_json(json, TallowPtzAbsoluteMoveRequest{"p", {1.0f, {}, {}}, {}});
    EXPECT_EQ(json.dump(), R"({"position":{"pan":1.0},"profile_token":"p","speed":{"pan":2.0}})");
    // Written fresh, an empty position is null and the absent speed key is not written at all.
    Json fresh = TallowPtzAbsoluteMoveRequest{"p", {}, {}};
    EXPECT_EQ(fresh.dump(), R"({"position":null,"profile_token":"p"})");
    // to_json indexes the target by key, so an array target makes the library throw type error
    // 305.
    Json array = Json::array();
    EXPECT_EQ(MessageOf<Json::type_error>([&] { to_json(array, TallowPtzStopRequest{}); }),
              "[json.exception.type_error.305] cannot use operator[] with a string argument with array");

    // A missing speed key keeps the earlier speed of 0.5, and an integer tilt reads as 1.0.
    TallowPtzRelativeMoveRequest relative{"old", {}, PtzVector{0.5f, {}, {}}};
    from_json(Json::parse(R"({"profile_token":"p","translation":{"tilt":1}})"), relative);
    EXPECT_EQ(relative.speed, (PtzVector{0.5f, {}, {}}));
    EXPECT_EQ(relative.translation, (PtzVector{{}, 1.0f, {}}));
    // An explicit null speed resets it to an empty vector, unlike an absent key.
    from_json(Json::parse(R"({"profile_token":"p","translation":{},"speed":null})"), relative);
    EXPECT_EQ(relative.speed, PtzVector{});
}

TEST(TallowPtzRecords, ContinuousMoveDurationKeepsEveryCount)
{
    // A negative duration is written as the signed count -1 and read back unchanged.
    TallowPtzContinuousMoveRequest const request{"p", {}, std::chrono::nanoseconds(-1)};
    Json const json = request;
    EXPECT_EQ(json.at("duration_ns"), Json(-1));
    EXPECT_EQ(json.get<TallowPtzContinuousMoveRequest>().duration_ns, std::chrono::nanoseconds(-1));
    TallowPtzContinuousMoveRequest target;
    // A null duration is refused even though a null velocity is accepted.
    EXPECT_EQ(MessageOf<Json::type_error>([&] {
                  from_json(Json::parse(R"({"profile_token":"p","velocity":null,"duration_ns":null})"), target);
              }),
              "[json.exception.type_error.302] type must be number, but is null");
}

TEST(TallowPtzRecords, StopRequestStoresAsItReads)
{
    // The token and stop_pan_tilt are stored before stop_zoom fails, so this reader leaves a
    // partly updated target.
    TallowPtzStopRequest stop{"old", false, false};
    EXPECT_EQ(MessageOf<Json::type_error>([&] {
                  from_json(Json::parse(R"({"profile_token":"new","stop_pan_tilt":true,"stop_zoom":"x"})"), stop);
              }),
              "[json.exception.type_error.302] type must be boolean, but is string");
    EXPECT_EQ(stop.profile_token, "new");
    EXPECT_TRUE(stop.stop_pan_tilt);
}

TEST(TallowPtzRecords, StatusPositionAndFreshObjects)
{
    // A default status writes both flags as false and the empty position as null.
    EXPECT_EQ(Json(TallowPtzStatus{}).dump(), R"({"is_pan_tilting":false,"is_zooming":false,"position":null})");
    auto const status = Json::parse(R"({"is_zooming":true,"is_pan_tilting":false,"position":{"pan":0.25}})")
                            .get<TallowPtzStatus>();
    EXPECT_TRUE(status.is_zooming);
    EXPECT_EQ(status.position, (PtzVector{0.25f, {}, {}}));
    // A null position reads back as an empty PtzVector.
    EXPECT_EQ(Json(TallowPtzStatus{}).get<TallowPtzStatus>().position, PtzVector{});

    TallowPtzStatus kept{true, true, {}};
    // The missing position throws, and the flags already read from the document are not stored.
    EXPECT_EQ(MessageOf<Json::out_of_range>(
                  [&] { from_json(Json::parse(R"({"is_zooming":false,"is_pan_tilting":false})"), kept); }),
              "[json.exception.out_of_range.403] key 'position' not found");
    EXPECT_TRUE(kept.is_zooming);

    Json json = {{"other", 1}};
    // The channel request replaces the target's contents, so the other key disappears, whereas the
    // absolute move above kept the speed key.
    to_json(json, TallowChannelRequest{"r", "t", "s"});
    EXPECT_EQ(json.dump(), R"({"request_id":"r","source_id":"s","target_id":"t"})");
    EXPECT_EQ(Json(TallowDeviceRequest{"d"}).get<TallowDeviceRequest>().id, "d");
}

// A floating number that the member cannot hold is refused, never converted.
TEST(TallowPtzRecords, NumbersBeyondTheMemberAreRefused)
{
    struct Case {
        char const* document;
        std::function<void(Json const&)> read;
    } const cases[] = {
        {R"({"id":"t","width":1e50,"height":1,"frameratex10":1})", [](Json const& j) { (void)j.get<TallowLiveTrack>(); }},
        {R"({"id":"t","width":-2147483649.0,"height":1,"frameratex10":1})",
         [](Json const& j) { (void)j.get<TallowLiveTrack>(); }},
        {R"({"is_zooming":true,"is_pan_tilting":true,"position":{"pan":1e39}})",
         [](Json const& j) { (void)j.get<TallowPtzStatus>(); }},
        {R"({"profile_token":"p","velocity":null,"duration_ns":1.9e19})",
         [](Json const& j) { (void)j.get<TallowPtzContinuousMoveRequest>(); }},
        {R"({"profile_token":"p","velocity":null,"duration_ns":-1.5})",
         [](Json const& j) { (void)j.get<TallowPtzContinuousMoveRequest>(); }},
    };
    // Every case must fail with the out_of_range 406 prefix; rfind from position 0 checks only the
    // start of the message.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.document);
        auto const document = Json::parse(c.document);
        EXPECT_EQ(MessageOf<Json::out_of_range>([&] { c.read(document); }).rfind(
                      "[json.exception.out_of_range.406] number overflow converting ", 0),
                  0u);
    }
    // Values just inside the limits are truncated toward zero: -2147483648.9 gives the lowest int,
    // 2147483647.9 the highest, and 0.5 gives 0.
    auto const edge = Json::parse(R"({"id":"t","width":-2147483648.9,"height":2147483647.9,"frameratex10":0.5})")
                          .get<TallowLiveTrack>();
    // Written as -2147483647 - 1 because 2147483648 on its own does not fit an int literal.
    EXPECT_EQ(edge.width, -2147483647 - 1);
    EXPECT_EQ(edge.height, 2147483647);
    EXPECT_EQ(edge.frameratex10, 0);
}

} // namespace
