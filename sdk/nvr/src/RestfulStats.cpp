/*
 * Turns media stream statistics into JSON text under the key stats, one object per endpoint, with
 * the two times as UTC ISO 8601 text.
 */
#include <halvoran/application/nvr/RestfulStats.h>

#include <halvoran/application/core/DateTime.h>

namespace Halvoran::Application::NVR {

namespace {

std::string TimeText(boost::posix_time::ptime const& time)
{
    // A not-a-date-time value becomes the text null rather than a formatted date, so the
    // conversion is never attempted on it.
    return time.is_not_a_date_time() ? "null" : Core::DateTime::PosixTimeToUtcIso8601(time);
}

} // namespace

void to_json(nlohmann::json& json, RestfulStat const& stat)
{
    json = {
        {"endpoint", stat.endpoint},
        {"startTime", stat.startTime},
        {"lastKeyFrameSyncTime", stat.lastKeyFrameSyncTime},
        {"framesInPerSecond", stat.framesInPerSecond},
        {"bytesInPerSecond", stat.bytesInPerSecond},
        {"framesOutPerSecond", stat.framesOutPerSecond},
        {"bytesOutPerSecond", stat.bytesOutPerSecond},
        {"avgSendDelayInMicroseconds", stat.avgSendDelayInMicroseconds},
        {"totalFramesDropped", stat.totalFramesDropped},
    };
}

void to_json(nlohmann::json& json, RestfulStats const& stats) { json = {{"stats", stats.stats}}; }

std::string StatsToJson(std::vector<Core::MediaStats::Stats> const& stats)
{
    RestfulStats result;
    result.stats.reserve(stats.size());
    for (auto const& stat : stats) {
        // Brace initialisation fills RestfulStat in declaration order, so this list must follow
        // RestfulStat's member order.
        result.stats.push_back({stat.endpoint, TimeText(stat.startTime), TimeText(stat.lastKeyFrameSyncTime),
                                stat.framesInPerSecond, stat.bytesInPerSecond, stat.framesOutPerSecond,
                                stat.bytesOutPerSecond, stat.avgSendDelayInMicroseconds, stat.totalFramesDropped});
    }
    return nlohmann::json(result).dump();
}

} // namespace Halvoran::Application::NVR
