// RecordingJob: which source profile to record, which of its tracks, under
// which identifier. Jobs are plain values with a total order (identifier,
// then profile, then tracks) and a JSON form, and turn into the description
// of the channel they fill. RestfulJobs is the JSON list of jobs.
//
// A job names its profile and tracks without the "device-manager" module
// part (cam1/main, cam1/main/h264/0); the profile target and the channel
// description carry it.
#pragma once

#include <halvoran/application/core/QzMediaSourceTarget.h>
#include <halvoran/modules/job/ChannelInformation.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Halvoran::Modules::Job {

class RecordingJob {
public:
    RecordingJob() = default;
    RecordingJob(std::string id, std::string profile, std::vector<std::string> tracks);
    // Identifier and profile are the text; the one track is <text>/h264/0
    // (none for an empty text).
    explicit RecordingJob(std::string const& text);

    std::string Id() const { return m_id; }
    std::string const& Profile() const { return m_profile; }
    std::vector<std::string> const& Tracks() const { return m_tracks; }
    // device-manager/<profile>/composite/0
    Application::Core::QzMediaSourceDeviceTarget const& ProfileTarget() const { return m_profileTarget; }

    ChannelInformation ToChannelInformation() const;

private:
    std::string m_id;
    std::vector<std::string> m_tracks;
    std::string m_profile;
    Application::Core::QzMediaSourceDeviceTarget m_profileTarget;
};

// The profile target takes no part in comparisons.
bool operator==(RecordingJob const& left, RecordingJob const& right);
bool operator!=(RecordingJob const& left, RecordingJob const& right);
bool operator<(RecordingJob const& left, RecordingJob const& right);
bool operator<=(RecordingJob const& left, RecordingJob const& right);
bool operator>(RecordingJob const& left, RecordingJob const& right);
bool operator>=(RecordingJob const& left, RecordingJob const& right);

// {"id", "source_profile", "tracks"}: "source_profile" is required; the
// target changes only when the whole job has been read.
void to_json(nlohmann::json& json, RecordingJob const& job);
void from_json(nlohmann::json const& json, RecordingJob& job);

} // namespace Halvoran::Modules::Job

namespace Halvoran::Application::NVR {

struct RestfulJobs {
    std::vector<Modules::Job::RecordingJob> jobs;
};

// {"jobs": [...]}; the key is required on reading.
void to_json(nlohmann::json& json, RestfulJobs const& jobs);
void from_json(nlohmann::json const& json, RestfulJobs& jobs);

} // namespace Halvoran::Application::NVR
