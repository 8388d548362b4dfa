// The JSON model in which the recorder reports the traffic of its media
// endpoints, written only. Times are ISO 8601 basic UTC texts, or the text
// "null" when unset. Plain values; the converter keeps no state.
#pragma once

#include <halvoran/application/core/mediastats/Stats.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Halvoran::Application::NVR {

struct RestfulStat {
    std::string endpoint;
    std::string startTime;
    std::string lastKeyFrameSyncTime;
    double framesInPerSecond = 0.0;
    double bytesInPerSecond = 0.0;
    double framesOutPerSecond = 0.0;
    double bytesOutPerSecond = 0.0;
    double avgSendDelayInMicroseconds = 0.0;
    std::uint64_t totalFramesDropped = 0;
};

struct RestfulStats {
    std::vector<RestfulStat> stats;
};

void to_json(nlohmann::json& json, RestfulStat const& stat);
// {"stats": [...]}
void to_json(nlohmann::json& json, RestfulStats const& stats);

// Compact JSON text of the statistics, in list order.
std::string StatsToJson(std::vector<Core::MediaStats::Stats> const& stats);

} // namespace Halvoran::Application::NVR
