// RtspServerConfiguration: the RTSP server's connection limits. No range is
// enforced: zero and negative limits are kept as given.
#pragma once

#include <cstdint>

namespace Halvoran::Modules::Rtsp::Server {

struct RtspServerConfiguration {
    RtspServerConfiguration() = default;
    RtspServerConfiguration(std::int32_t total, std::int32_t perStream)
        : maxTotalConnections(total), maxConnectionsPerStream(perStream)
    {
    }

    std::int32_t maxTotalConnections = 128;
    std::int32_t maxConnectionsPerStream = 16;
};

inline bool operator==(RtspServerConfiguration const& a, RtspServerConfiguration const& b)
{
    return a.maxConnectionsPerStream == b.maxConnectionsPerStream && a.maxTotalConnections == b.maxTotalConnections;
}

inline bool operator!=(RtspServerConfiguration const& a, RtspServerConfiguration const& b)
{
    return !(a == b);
}

} // namespace Halvoran::Modules::Rtsp::Server
