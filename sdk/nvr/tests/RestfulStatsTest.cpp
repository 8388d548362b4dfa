/*
 * Checks StatsToJson, which writes a list of media statistics as an object holding a stats array
 * in input order. Times are written as ISO basic strings, with fractional seconds only when
 * present, and a time that is not set is written as the text null. Doubles keep a decimal point,
 * and the 64-bit drop counter is written in full.
 */
#include <halvoran/application/nvr/RestfulStats.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace Halvoran::Application::NVR;
using Halvoran::Application::Core::MediaStats::Stats;
namespace pt = boost::posix_time;

TEST(RestfulStats, WritesEveryEndpointInOrder)
{
    EXPECT_EQ(StatsToJson({}), R"({"stats":[]})");
    Stats stat;
    stat.endpoint = "cam1";
    stat.startTime = pt::time_from_string("2024-01-31 10:00:01");
    stat.framesInPerSecond = 25.0;
    stat.bytesInPerSecond = 1.5;
    stat.framesOutPerSecond = 2.0;
    stat.bytesOutPerSecond = 3.0;
    stat.avgSendDelayInMicroseconds = 4.25;
    stat.totalFramesDropped = std::numeric_limits<std::uint64_t>::max();
    Stats later = stat;
    later.startTime += pt::milliseconds(500);
    // Only the later record has a key-frame time, so the two entries show both the unset form and
    // the set form.
    later.lastKeyFrameSyncTime = later.startTime;
    EXPECT_EQ(StatsToJson({stat, later}),
              R"({"stats":[{"avgSendDelayInMicroseconds":4.25,"bytesInPerSecond":1.5,"bytesOutPerSecond":3.0,)"
              R"("endpoint":"cam1","framesInPerSecond":25.0,"framesOutPerSecond":2.0,"lastKeyFrameSyncTime":"null",)"
              R"("startTime":"20240131T100001Z","totalFramesDropped":18446744073709551615},)"
              R"({"avgSendDelayInMicroseconds":4.25,"bytesInPerSecond":1.5,"bytesOutPerSecond":3.0,)"
              R"("endpoint":"cam1","framesInPerSecond":25.0,"framesOutPerSecond":2.0,)"
              R"("lastKeyFrameSyncTime":"20240131T100001.500000Z","startTime":"20240131T100001.500000Z",)"
              R"("totalFramesDropped":18446744073709551615}]})");
}

TEST(RestfulStats, InvalidUtf8FailsTheText)
{
    Stats stat;
    // A lone 0xff byte is not valid UTF-8, and the library refuses to dump it, throwing a type
    // error instead of writing it.
    stat.endpoint = "\xff";
    EXPECT_THROW(StatsToJson({stat}), nlohmann::json::type_error);
}

} // namespace
