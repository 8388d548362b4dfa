/*
 * Checks the media-type name table in both directions, the video, audio and data class of each
 * type, the major-class names, and the nlohmann::json conversions built on them. Names parse back
 * in any letter case but only as whole names, and values outside the table print as "unknown". The
 * CryptographicHashAlgorithm conversion is stricter: it reads only the exact names or the integers
 * 0 and 1. It throws std::runtime_error naming the refused JSON, and also throws when writing a
 * value outside the enumeration. A last test shows AddOptionalAttribute writing a key only for a
 * set optional.
 */
#include "halvoran/application/core/MediaType.h"

#include <halvoran/utility/Json.h>

#include <gtest/gtest.h>

#include <optional>

#include <sstream>
#include <stdexcept>
#include <string>

namespace Halvoran::Application::Core {
namespace {

using Helpers = MediaAttributesHelpers;

TEST(MediaTypeTest, NamesFollowTheTable)
{
    // One row per enumerator value, with the printed name and the major class it must fall in; 23
    // and -1 lie outside the table and must fall back to "unknown".
    struct Case {
        int value;
        char const* name;
        MediaMajor major;
    } const cases[] = {
        {0, "unknown", MediaMajor::unknown},
        {1, "h264", MediaMajor::video},
        {2, "h265", MediaMajor::video},
        {3, "jpeg", MediaMajor::video},
        {4, "mjpeg", MediaMajor::video},
        {5, "mpeg4", MediaMajor::video},
        {6, "alaw", MediaMajor::audio},
        {7, "mulaw", MediaMajor::audio},
        {8, "g726", MediaMajor::audio},
        {9, "aac", MediaMajor::audio},
        {10, "pattern", MediaMajor::data},
        {11, "timeline_raw", MediaMajor::data},
        {12, "timeline_rle8", MediaMajor::data},
        {13, "timeline_rle16", MediaMajor::data},
        {14, "composite", MediaMajor::unknown},
        {15, "metadata", MediaMajor::data},
        {16, "audioraw", MediaMajor::audio},
        {17, "videoraw", MediaMajor::video},
        {18, "vp9", MediaMajor::video},
        {19, "metadata_onvif", MediaMajor::data},
        {20, "metadata_onvif_gzip", MediaMajor::data},
        {21, "metadata_onvif_exi_onvif", MediaMajor::data},
        {22, "metadata_onvif_exi_exi", MediaMajor::data},
        {23, "unknown", MediaMajor::unknown},
        {-1, "unknown", MediaMajor::unknown},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value);
        auto const type = static_cast<MediaType>(c.value);
        EXPECT_EQ(Helpers::FromMediaType(type), c.name);
        EXPECT_EQ(Helpers::MediaTypeToMajorType(type), c.major);
        // The three predicates are summed as bools, so the count must be exactly 1 for a
        // classified type and 0 for an unknown class, which includes composite (14) since its
        // major is unknown.
        int const classes = Helpers::MediaTypeIsVideo(type) + Helpers::MediaTypeIsAudio(type)
                            + Helpers::MediaTypeIsData(type);
        EXPECT_EQ(classes, c.major == MediaMajor::unknown ? 0 : 1);
        // Parsing and stream output round-trip only inside 0 to 22; the name "unknown" printed for
        // 23 or -1 parses back to value 0, not to the cast value.
        if (c.value >= 0 && c.value <= 22) {
            EXPECT_EQ(Helpers::ToMediaType(c.name), type);
            std::ostringstream os;
            os << type;
            EXPECT_EQ(os.str(), c.name);
        }
    }
}

TEST(MediaTypeTest, ToMediaTypeIgnoresCaseButNeedsTheFullName)
{
    // The match ignores case but must cover the whole name: "metadata_onvif_exi" is a prefix of
    // two names yet matches neither, and a leading space or the dotted spelling also gives
    // unknown.
    struct Case {
        char const* text;
        MediaType expected;
    } const cases[] = {
        {"H264", MediaType::h264},
        {"Timeline_RLE16", MediaType::timeline_rle16},
        {"metadata_onvif_exi", MediaType::unknown},
        {"h.264", MediaType::unknown},
        {"", MediaType::unknown},
        {"unknown", MediaType::unknown},
        {" h264", MediaType::unknown},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Helpers::ToMediaType(c.text), c.expected);
    }
}

TEST(MediaTypeTest, MajorNames)
{
    // Major values 0 to 4 have names; 7 and -3 are outside and print as "unknown", both through
    // FromMediaMajor and through operator<<.
    struct Case {
        int value;
        char const* name;
    } const cases[] = {
        {0, "unknown"}, {1, "video"}, {2, "audio"}, {3, "data"}, {4, "composite"}, {7, "unknown"}, {-3, "unknown"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value);
        auto const major = static_cast<MediaMajor>(c.value);
        EXPECT_EQ(Helpers::FromMediaMajor(major), c.name);
        std::ostringstream os;
        os << major;
        EXPECT_EQ(os.str(), c.name);
    }
    // ToMediaMajor also ignores case but, as "vid" shows, needs the whole name.
    EXPECT_EQ(Helpers::ToMediaMajor("VIDEO"), MediaMajor::video);
    EXPECT_EQ(Helpers::ToMediaMajor("Composite"), MediaMajor::composite);
    EXPECT_EQ(Helpers::ToMediaMajor("vid"), MediaMajor::unknown);
}

TEST(MediaTypeTest, JsonRoundTripOfEveryType)
{
    // Each table value is written as its name string and read back unchanged.
    for (int value = 0; value <= 22; ++value) {
        SCOPED_TRACE(value);
        auto const type = static_cast<MediaType>(value);
        nlohmann::json const j = type;
        EXPECT_EQ(j, Helpers::FromMediaType(type));
        EXPECT_EQ(j.get<MediaType>(), type);
    }
    // Reading accepts any letter case and maps an unknown string to unknown without throwing; only
    // a non-string, such as the number 4, throws nlohmann's type_error.
    EXPECT_EQ(nlohmann::json("MJPEG").get<MediaType>(), MediaType::mjpeg);
    EXPECT_EQ(nlohmann::json("no-such-type").get<MediaType>(), MediaType::unknown);
    EXPECT_THROW(nlohmann::json(4).get<MediaType>(), nlohmann::json::type_error);
}

TEST(MediaTypeTest, JsonOfMajor)
{
    // Writing an out-of-range major gives "unknown" rather than throwing.
    EXPECT_EQ(nlohmann::json(static_cast<MediaMajor>(7)), "unknown");
    EXPECT_EQ(nlohmann::json(MediaMajor::audio), "audio");
    EXPECT_EQ(nlohmann::json("Data").get<MediaMajor>(), MediaMajor::data);
    EXPECT_THROW(nlohmann::json::array().get<MediaMajor>(), nlohmann::json::type_error);
}

TEST(MediaTypeTest, HashAlgorithmJsonAcceptsNamesAndIntegers)
{
    // Names must match exactly; integers are accepted whether stored signed or unsigned, and -0 is
    // plain integer zero.
    struct Case {
        nlohmann::json j;
        CryptographicHashAlgorithm expected;
    } const cases[] = {
        {"None", CryptographicHashAlgorithm::None},
        {"SHA256", CryptographicHashAlgorithm::SHA256},
        {0, CryptographicHashAlgorithm::None},
        {1, CryptographicHashAlgorithm::SHA256},
        {1u, CryptographicHashAlgorithm::SHA256},
        {-0, CryptographicHashAlgorithm::None},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.j.dump());
        EXPECT_EQ(c.j.get<CryptographicHashAlgorithm>(), c.expected);
    }
    EXPECT_EQ(nlohmann::json(CryptographicHashAlgorithm::None), "None");
    EXPECT_EQ(nlohmann::json(CryptographicHashAlgorithm::SHA256), "SHA256");
}

TEST(MediaTypeTest, HashAlgorithmJsonRefusesEverythingElse)
{
    // Each refused value comes with the dump text the error message must end with: lower-case
    // "sha256", the empty name, the integers 2 and -1, the float 1.0 even though it equals 1, a
    // boolean, null, an array and an object.
    struct Case {
        nlohmann::json j;
        char const* shown;
    } const cases[] = {
        {"sha256", "\"sha256\""},
        {"", "\"\""},
        {2, "2"},
        {-1, "-1"},
        {1.0, "1.0"},
        {true, "true"},
        {nullptr, "null"},
        {nlohmann::json::array({1}), "[1]"},
        {nlohmann::json::object({{"a", 1}}), "{\"a\":1}"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.shown);
        // ADD_FAILURE is reached only when get returns normally; an exception of a type other than
        // std::runtime_error would escape and fail the test.
        try {
            (void)c.j.get<CryptographicHashAlgorithm>();
            ADD_FAILURE() << "no exception";
        } catch (std::runtime_error const& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Unrecognised CryptographicHashAlgorithm value: ") + c.shown);
        }
    }
    try {
        // Writing is checked as well: enumerator value 5 has no name, so converting it throws with
        // the number in the message.
        nlohmann::json const j = static_cast<CryptographicHashAlgorithm>(5);
        ADD_FAILURE() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "Unrecognised CryptographicHashAlgorithm value: 5");
    }
}

TEST(MediaTypeTest, OptionalHashAttributeIsAddedOnlyWhenSet)
{
    nlohmann::json object = nlohmann::json::object();
    // An empty optional leaves the object untouched; a set one adds the key with the algorithm's
    // JSON name.
    Utility::Json::AddOptionalAttribute<CryptographicHashAlgorithm>(object, "hash", std::nullopt);
    EXPECT_EQ(object, nlohmann::json::object());
    Utility::Json::AddOptionalAttribute(object, "hash", std::optional(CryptographicHashAlgorithm::SHA256));
    EXPECT_EQ(object, nlohmann::json({{"hash", "SHA256"}}));
}

} // namespace
} // namespace Halvoran::Application::Core
