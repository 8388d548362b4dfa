/*
 * Models a recording job as an id, a source profile and a list of track paths. It turns a job into
 * ChannelInformation, a lock-guarded set of tracks with one chosen as primary.
 * ToChannelInformation rewrites each job track through QzMediaSourceDeviceTarget and uses the
 * profile as the channel id. Jobs compare and sort by id, then profile, then tracks, and
 * RestfulJobs wraps a list of jobs under the key jobs.
 */
#include <halvoran/modules/job/RecordingJob.h>

#include <halvoran/application/core/MediaType.h>
#include <halvoran/utility/Json.h>

#include <mutex>
#include <tuple>
#include <utility>

namespace Halvoran::Modules::Job {

using Application::Core::MediaType;
using Application::Core::QzMediaSourceDeviceTarget;
using Application::Core::QzMediaSourceTarget;

ChannelInformation::ChannelInformation(std::string channelId, std::vector<std::string> const& trackPaths)
    : m_channelId(std::move(channelId))
{
    std::unique_lock lock(m_mutex);
    for (auto const& path : trackPaths) {
        // Duplicates are dropped while first-seen order is kept; the set answers HasTrack and the
        // vector keeps the order.
        if (m_trackSet.insert(path).second) {
            m_tracks.push_back(path);
        }
    }
    if (!m_tracks.empty()) {
        // The first track is the fallback primary, and the loop below replaces it with the first
        // video track; with no tracks, neither assigns it.
        m_primaryTrack = m_tracks.front();
    }
    for (auto const& track : m_tracks) {
        if (QzMediaSourceTarget(track).TypeDescription().IsVideo()) {
            m_primaryTrack = track;
            break;
        }
    }
}

std::string ChannelInformation::PrimaryTrack() const
{
    std::shared_lock lock(m_mutex);
    return m_primaryTrack;
}

std::vector<std::string> ChannelInformation::Tracks() const
{
    std::shared_lock lock(m_mutex);
    return m_tracks;
}

bool ChannelInformation::HasTrack(std::string const& path) const
{
    std::shared_lock lock(m_mutex);
    return m_trackSet.contains(path);
}

// m_profileTarget is built from m_profile, so m_profile must be declared before it in the class
// for this to read an initialised value.
RecordingJob::RecordingJob(std::string id, std::string profile, std::vector<std::string> tracks)
    : m_id(std::move(id)), m_tracks(std::move(tracks)), m_profile(std::move(profile)),
      m_profileTarget(m_profile, MediaType::composite, 0)
{
}

// The one text serves as both id and profile; a non-empty text also gives one h264 track, while an
// empty text gives no tracks.
RecordingJob::RecordingJob(std::string const& text)
    : m_id(text), m_profile(text), m_profileTarget(text, MediaType::composite, 0)
{
    if (!text.empty()) {
        m_tracks.push_back(QzMediaSourceDeviceTarget(text, MediaType::h264, 0).GetSourceAddressTarget(true));
    }
}

ChannelInformation RecordingJob::ToChannelInformation() const
{
    std::vector<std::string> paths;
    paths.reserve(m_tracks.size());
    for (auto const& track : m_tracks) {
        paths.push_back(QzMediaSourceDeviceTarget(track).GetTarget(0, 0));
    }
    return ChannelInformation(m_profile, paths);
}

bool operator==(RecordingJob const& left, RecordingJob const& right)
{
    return left.Id() == right.Id() && left.Profile() == right.Profile() && left.Tracks() == right.Tracks();
}

bool operator!=(RecordingJob const& left, RecordingJob const& right) { return !(left == right); }

bool operator<(RecordingJob const& left, RecordingJob const& right)
{
    auto const leftId = left.Id();
    auto const rightId = right.Id();
    // std::tie takes lvalue references, hence the ids held in named locals.
    return std::tie(leftId, left.Profile(), left.Tracks()) < std::tie(rightId, right.Profile(), right.Tracks());
}

bool operator<=(RecordingJob const& left, RecordingJob const& right) { return !(right < left); }
bool operator>(RecordingJob const& left, RecordingJob const& right) { return right < left; }
bool operator>=(RecordingJob const& left, RecordingJob const& right) { return !(left < right); }

void to_json(nlohmann::json& json, RecordingJob const& job)
{
    json = {{"id", job.Id()}, {"source_profile", job.Profile()}, {"tracks", job.Tracks()}};
}

void from_json(nlohmann::json const& json, RecordingJob& job)
{
    using Utility::Json::GetAttributeIfPresent;
    // Id and tracks default to empty when absent, but source_profile is required, and at throws
    // without it.
    auto id = GetAttributeIfPresent<std::string>(json, "id", {});
    auto profile = json.at("source_profile").get<std::string>();
    auto tracks = GetAttributeIfPresent<std::vector<std::string>>(json, "tracks", {});
    job = RecordingJob(std::move(id), std::move(profile), std::move(tracks));
}

} // namespace Halvoran::Modules::Job

namespace Halvoran::Application::NVR {

void to_json(nlohmann::json& json, RestfulJobs const& jobs) { json = {{"jobs", jobs.jobs}}; }

void from_json(nlohmann::json const& json, RestfulJobs& jobs)
{
    jobs.jobs = json.at("jobs").get<std::vector<Modules::Job::RecordingJob>>();
}

} // namespace Halvoran::Application::NVR
