/*
 * Checks how RestfulChannel is read from and written to JSON, and how storage channel descriptions
 * become RestfulChannel values and JSON text. The reader falls back to defaults on documents that
 * are not objects, but it rejects members of the wrong type. The writer emits keys in sorted
 * order, as nlohmann::json objects keep them. The conversion from StorageChannelInformation turns
 * times into milliseconds and shortens track targets.
 */
#include <halvoran/application/nvr/RestfulChannel.h>

#include <testing/MessageOf.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

namespace {

using namespace Halvoran::Application::NVR;
using Halvoran::Application::Core::QzMediaSourceTarget;
using Halvoran::Application::Core::StorageChannelInformation;
using testing_support::MessageOf;
using Json = nlohmann::json;
namespace pt = boost::posix_time;

TEST(RestfulChannel, ReadsDefaultsFromAnythingButAnObject)
{
    // An empty object, an array and a number all read as a default channel, so only an object with
    // members changes anything.
    for (auto const& document : {Json::object(), Json::array(), Json(3)}) {
        SCOPED_TRACE(document.dump());
        EXPECT_EQ(document.get<RestfulChannel>(), RestfulChannel());
    }
    // Members that are present are checked: a number where a boolean is due, or the reverse,
    // throws type error 302 rather than being converted.
    EXPECT_EQ(MessageOf<Json::type_error>([] { (void)Json::parse(R"({"is_active":1})").get<RestfulChannel>(); }),
              "[json.exception.type_error.302] type must be boolean, but is number");
    EXPECT_EQ(
        MessageOf<Json::type_error>([] { (void)Json::parse(R"({"recording_end_time":true})").get<RestfulChannel>(); }),
        "[json.exception.type_error.302] type must be number, but is boolean");
}

TEST(RestfulChannel, JsonRoundTrip)
{
    RestfulChannel const channel("c1", 1, 2, 3, 4, {"cam/main/h264/0"}, true);
    EXPECT_EQ(Json(channel).dump(),
              R"({"id":"c1","is_active":true,"local_recording_end_time":2,"local_recording_start_time":1,)"
              R"("recording_end_time":4,"recording_start_time":3,"tracks":["cam/main/h264/0"]})");
    EXPECT_EQ(Json(channel).get<RestfulChannel>(), channel);
    RestfulChannels const list{{channel, RestfulChannel()}};
    EXPECT_EQ(Json(list).get<RestfulChannels>().channels, list.channels);
    EXPECT_TRUE(Json::object().get<RestfulChannels>().channels.empty());
}

TEST(RestfulChannel, ConvertsStorageDescriptions)
{
    auto information = std::make_shared<StorageChannelInformation>();
    information->channelId = "cam1/main";
    // A start before the epoch is expected as 0, an end of 5 s plus 7 ms as 5007 and a start of 1
    // s as 1000, so times are written as whole milliseconds from the epoch.
    information->localRecordingStart = pt::ptime(boost::gregorian::date(1969, 12, 31));
    information->localRecordingEnd = pt::from_time_t(5) + pt::milliseconds(7);
    information->recordingStart = pt::from_time_t(1);
    information->recordingEnd = pt::ptime(pt::not_a_date_time);
    information->active = true;
    // The first track loses its leading path segment, and the two-segment target becomes an empty
    // string rather than being dropped, so the list keeps one entry per track.
    information->tracks = {QzMediaSourceTarget("device-manager/cam1/main/h264/0"), QzMediaSourceTarget("a/b")};
    auto const channel = AsJsonType(information);
    EXPECT_EQ(channel, RestfulChannel("cam1/main", 0, 5007, 1000, 9223372036854775u, {"cam1/main/h264/0", ""}, true));
    EXPECT_EQ(ChannelToJson(information), Json(channel).dump());
    // An empty list still writes the channels key with an empty array, and a repeated pointer
    // gives a repeated entry.
    EXPECT_EQ(ChannelsToJson({}), R"({"channels":[]})");
    EXPECT_EQ(ChannelsToJson({information, information}), Json(RestfulChannels{{channel, channel}}).dump());
}

} // namespace
