// StorageChannelInformation: the storage engine's description of one
// recorded channel, as far as the NVR models read it.
#pragma once

#include <halvoran/application/core/QzMediaSourceTarget.h>

#include <boost/date_time/posix_time/ptime.hpp>

#include <string>
#include <vector>

namespace Halvoran::Application::Core {

struct StorageChannelInformation {
    std::string channelId;
    boost::posix_time::ptime localRecordingStart;
    boost::posix_time::ptime localRecordingEnd;
    boost::posix_time::ptime recordingStart;
    boost::posix_time::ptime recordingEnd;
    bool active = false;
    std::vector<QzMediaSourceTarget> tracks;
};

} // namespace Halvoran::Application::Core
