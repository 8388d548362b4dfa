// ChannelInformation: the description of the channel a recording fills: its
// identifier, its tracks as full media-source paths (each once, in order of
// first appearance) and its primary track, the first video track.
//
// The track members are guarded by the record's reader/writer lock, so the
// record is neither copied nor moved; the identifier is fixed.
#pragma once

#include <shared_mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace Halvoran::Modules::Job {

class ChannelInformation {
public:
    // Keeps each path once; the primary track is the first video track,
    // else the first track, else empty.
    ChannelInformation(std::string channelId, std::vector<std::string> const& trackPaths);
    ChannelInformation(ChannelInformation const&) = delete;
    ChannelInformation& operator=(ChannelInformation const&) = delete;

    std::string const& ChannelId() const { return m_channelId; }
    std::string PrimaryTrack() const;
    std::vector<std::string> Tracks() const;
    bool HasTrack(std::string const& path) const;

private:
    std::string const m_channelId;
    std::string m_primaryTrack;
    std::vector<std::string> m_tracks;
    std::unordered_set<std::string> m_trackSet;
    mutable std::shared_mutex m_mutex;
};

} // namespace Halvoran::Modules::Job
