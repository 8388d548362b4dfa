/*
 * Checks RecordingJob. Built from one profile text, it uses that text as id and profile and
 * derives a single h264 track at index 0 and a composite device-manager profile target. Reading
 * JSON needs only source_profile. Ordering compares id, then profile, then tracks.
 * ToChannelInformation builds a channel with device-manager-prefixed tracks and a chosen primary
 * track.
 */
#include <halvoran/modules/job/RecordingJob.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

namespace {

using Halvoran::Application::NVR::RestfulJobs;
using Halvoran::Modules::Job::RecordingJob;
using testing_support::MessageOf;
using Json = nlohmann::json;
using Parts = std::vector<std::string>;

TEST(RecordingJob, FromAProfileText)
{
    RecordingJob const job("cam1/main");
    EXPECT_EQ(job.Id(), "cam1/main");
    EXPECT_EQ(job.Profile(), "cam1/main");
    EXPECT_EQ(job.Tracks(), Parts{"cam1/main/h264/0"});
    // The path is device-manager, then the profile split at slashes, then composite and 0.
    EXPECT_EQ(job.ProfileTarget().PathParts(), (Parts{"device-manager", "cam1", "main", "composite", "0"}));
    // An empty profile text gives no tracks.
    EXPECT_TRUE(RecordingJob("").Tracks().empty());
    EXPECT_TRUE(RecordingJob().ProfileTarget().PathParts().empty());

    Json const json = job;
    EXPECT_EQ(json.dump(), R"({"id":"cam1/main","source_profile":"cam1/main","tracks":["cam1/main/h264/0"]})");
    auto const read = json.get<RecordingJob>();
    EXPECT_EQ(read, job);
    EXPECT_EQ(read.ProfileTarget().PathParts(), job.ProfileTarget().PathParts());
}

TEST(RecordingJob, ReadingNeedsOnlyTheProfile)
{
    // A null id reads as empty, and missing tracks read as none.
    auto const job = Json::parse(R"({"source_profile":"p","id":null})").get<RecordingJob>();
    EXPECT_EQ(job, RecordingJob("", "p", {}));
    struct Case {
        char const* document;
        char const* message;
    } const cases[] = {
        {R"({})", "[json.exception.out_of_range.403] key 'source_profile' not found"},
        {R"([])", "[json.exception.type_error.304] cannot use at() with array"},
        {R"({"source_profile":"p","tracks":"t"})", "[json.exception.type_error.302] type must be array, but is string"},
        {R"({"id":1,"source_profile":"p"})", "[json.exception.type_error.302] type must be string, but is number"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.document);
        RecordingJob target("kept");
        EXPECT_EQ(MessageOf<Json::exception>([&] { from_json(Json::parse(c.document), target); }), c.message);
        // A failed read leaves the target as it was.
        EXPECT_EQ(target, RecordingJob("kept"));
    }
    // RestfulJobs wraps the list under a "jobs" key and round-trips it.
    RestfulJobs const jobs{{RecordingJob("a/b"), RecordingJob("c", "d", {"d/aac/0"})}};
    EXPECT_EQ(Json(jobs).get<RestfulJobs>().jobs, jobs.jobs);
    EXPECT_EQ(MessageOf<Json::exception>([] { (void)Json::object().get<RestfulJobs>(); }),
              "[json.exception.out_of_range.403] key 'jobs' not found");
}

TEST(RecordingJob, TotalOrderByIdentifierProfileThenTracks)
{
    RecordingJob const ab("j", "p", {"a", "b"});
    RecordingJob const ba("j", "p", {"b", "a"});
    EXPECT_NE(ab, ba);
    // Tracks compare element by element, so {"a","b"} is less than {"b","a"}.
    EXPECT_LT(ab, ba);
    EXPECT_GT(ba, ab);
    EXPECT_LE(ab, ab);
    EXPECT_GE(ab, ab);
    // The id decides first: "j" is less than "jj" whatever the profiles.
    EXPECT_LT(RecordingJob("j", "zzz", {}), RecordingJob("jj", "a", {}));
    // A track list that is a prefix of another sorts first.
    EXPECT_LT(RecordingJob("j", "p", {"a"}), ab);
    EXPECT_EQ(RecordingJob("j", "p", {"a"}), RecordingJob("j", "p", {"a"}));
}

TEST(RecordingJob, ChannelDescriptionKeepsFirstTracksAndPicksVideo)
{
    auto const channel = RecordingJob("job", "cam1/main", {"cam1/main/aac/0", "cam1/main/h264/0", "cam1/main/aac/0"})
                             .ToChannelInformation();
    EXPECT_EQ(channel.ChannelId(), "cam1/main");
    // The duplicate aac track is dropped and first-seen order is kept.
    EXPECT_EQ(channel.Tracks(), (Parts{"device-manager/cam1/main/aac/0", "device-manager/cam1/main/h264/0"}));
    // The h264 track becomes primary although it is listed second.
    EXPECT_EQ(channel.PrimaryTrack(), "device-manager/cam1/main/h264/0");
    EXPECT_TRUE(channel.HasTrack("device-manager/cam1/main/aac/0"));
    EXPECT_FALSE(channel.HasTrack("cam1/main/aac/0"));

    auto const audio = RecordingJob("j", "p", {"p/aac/0", "p/alaw/1"}).ToChannelInformation();
    // With no video track, the first track becomes primary.
    EXPECT_EQ(audio.PrimaryTrack(), "device-manager/p/aac/0");
    auto const none = RecordingJob("j", "p", {}).ToChannelInformation();
    // With no tracks, the primary track is empty.
    EXPECT_EQ(none.PrimaryTrack(), "");
    EXPECT_TRUE(none.Tracks().empty());
}

} // namespace
