/*
 * Checks the JSON form of the Tallow media request and response records. Optional members are left
 * out when empty, and a null reads as empty. Required members must be present and of the right
 * JSON type. to_json replaces whatever the target held, and numeric members convert floats and
 * booleans according to the member's own type. The timeline reader leaves its target as it was
 * when a read fails.
 */
#include <halvoran/modules/tallow/TallowMediaRecords.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

namespace {

using namespace Halvoran::Modules::Tallow;
using testing_support::MessageOf;
using Json = nlohmann::json;

TEST(TallowMediaRecords, OptionalKeysAreLeftOut)
{
    // Both time bounds are empty, so only the sync source and the sink are written; setting the
    // start time adds just that key.
    TallowMediaPlayRequest play{7, "sink", {}, {}};
    EXPECT_EQ(Json(play).dump(), R"({"sink_id":"sink","sync_source":7})");
    play.start_time_as_ns_since_epoch = 5;
    EXPECT_EQ(Json(play).dump(), R"({"sink_id":"sink","start_time_as_ns_since_epoch":5,"sync_source":7})");
    auto const read = Json(play).get<TallowMediaPlayRequest>();
    EXPECT_EQ(read.start_time_as_ns_since_epoch, 5u);
    EXPECT_FALSE(read.end_time_as_ns_since_epoch.has_value());

    EXPECT_EQ(Json(TallowMediaSeekRequest{1, 2, "s"}).dump(),
              R"({"seek_time_as_ns_since_epoch":2,"sink_id":"s","sync_source":1})");
    // The direction is written as its number, 2 for Backward, not as text.
    EXPECT_EQ(Json(TallowMediaDirectionRequest{TallowMediaDirection::Backward, "s"}).dump(),
              R"({"direction":2,"sink_id":"s"})");
    Json replaced = {{"other", 1}};
    // Writing into an object that already holds other keys replaces it, so only the request's own
    // key remains.
    to_json(replaced, TallowMediaGopRequest{"g"});
    EXPECT_EQ(replaced.dump(), R"({"sink_id":"g"})");
}

TEST(TallowMediaRecords, NullOptionalsAndRequiredSinks)
{
    // A null sink reads as an empty optional for a seek request, but the play request's sink is
    // required, so a null there is a type error.
    auto const document = Json::parse(R"({"sync_source":1,"seek_time_as_ns_since_epoch":2,"sink_id":null})");
    EXPECT_FALSE(document.get<TallowMediaSeekRequest>().sink_id.has_value());
    EXPECT_EQ(MessageOf<Json::type_error>(
                  [] { (void)Json::parse(R"({"sync_source":1,"sink_id":null})").get<TallowMediaPlayRequest>(); }),
              "[json.exception.type_error.302] type must be string, but is null");

    TallowMediaSessionRequest session{"src", 1, "old"};
    // A missing sink_id clears the earlier value instead of keeping it, while the source is
    // overwritten.
    from_json(Json::parse(R"({"source_id":"new","media_type":3})"), session);
    EXPECT_EQ(session.source_id, "new");
    EXPECT_FALSE(session.sink_id.has_value());
}

TEST(TallowMediaRecords, NumbersConvertByMemberKind)
{
    struct Case {
        Json speed;
        std::uint32_t expected;
    } const cases[] = {{Json(true), 1}, {Json(2.9), 2}, {Json(-1), 4294967295u}};
    // Speed is read by the member's unsigned 32-bit type: true gives 1, 2.9 truncates to 2 and -1
    // wraps to 4294967295.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.speed.dump());
        EXPECT_EQ((Json{{"speed", c.speed}}.get<TallowMediaSpeedRequest>().speed), c.expected);
    }
    // Strings are not converted to numbers, and a boolean direction is refused even though the
    // speed member takes booleans.
    EXPECT_EQ(MessageOf<Json::type_error>(
                  [] { (void)Json::parse(R"({"sink_id":"s","frame_limit":"9"})").get<TallowMediaRequest>(); }),
              "[json.exception.type_error.302] type must be number, but is string");
    EXPECT_EQ(MessageOf<Json::type_error>(
                  [] { (void)Json::parse(R"({"direction":true,"sink_id":"s"})").get<TallowMediaDirectionRequest>(); }),
              "[json.exception.type_error.302] type must be number, but is boolean");
    // A large float reads into the 64-bit time exactly, so 1.5e18 gives 1500000000000000000.
    EXPECT_EQ(Json::parse(R"({"time_as_ns_since_epoch":1.5e18})").get<TallowGetPlaybackChannelTimeResponse>()
                  .time_as_ns_since_epoch,
              1500000000000000000u);
}

TEST(TallowMediaRecords, FailedReadsLeaveTheTarget)
{
    TallowTimelineSessionRequest timeline{"kept", "sink"};
    // The missing sink throws out_of_range 403, and the source_id found earlier in the document is
    // not stored.
    EXPECT_EQ(MessageOf<Json::out_of_range>([&] { from_json(Json::parse(R"({"source_id":"x"})"), timeline); }),
              "[json.exception.out_of_range.403] key 'sink_id' not found");
    EXPECT_EQ(timeline.source_id, "kept");
    // Documents that are not objects fail in at() with type error 304, naming the JSON type found.
    for (auto const& notObject : {Json::array(), Json(1)}) {
        EXPECT_EQ(MessageOf<Json::type_error>([&] { (void)notObject.get<TallowTimelineQueryComplete>(); }),
                  std::string("[json.exception.type_error.304] cannot use at() with ") + notObject.type_name());
    }
}

TEST(TallowMediaRecords, RoundTrips)
{
    // Each record keeps its members through a write and a read.
    TallowMediaSessionRequest const session{"s", 4, "k"};
    auto const read = Json(session).get<TallowMediaSessionRequest>();
    EXPECT_EQ(read.source_id, "s");
    EXPECT_EQ(read.media_type, 4u);
    EXPECT_EQ(read.sink_id, "k");
    EXPECT_EQ(Json(TallowMediaPauseRequest{true}).get<TallowMediaPauseRequest>().pause, true);
    EXPECT_EQ(Json(TallowGetPlaybackChannelTimeRequest{"c"}).get<TallowGetPlaybackChannelTimeRequest>().id, "c");
    EXPECT_EQ(Json(TallowMediaRequest{"s", 3}).get<TallowMediaRequest>().frame_limit, 3u);
}

} // namespace
