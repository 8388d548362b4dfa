// The media engine's traffic figures of one endpoint, as far as the NVR
// models read them.
#pragma once

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>
#include <string>

namespace Halvoran::Application::Core::MediaStats {

struct Stats {
    std::string endpoint;
    // Either may be not-a-date-time.
    boost::posix_time::ptime startTime;
    boost::posix_time::ptime lastKeyFrameSyncTime;
    double framesInPerSecond = 0.0;
    double bytesInPerSecond = 0.0;
    double framesOutPerSecond = 0.0;
    double bytesOutPerSecond = 0.0;
    double avgSendDelayInMicroseconds = 0.0;
    std::uint64_t totalFramesDropped = 0;
};

} // namespace Halvoran::Application::Core::MediaStats
