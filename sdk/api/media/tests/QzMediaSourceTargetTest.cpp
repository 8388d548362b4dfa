/*
 * Checks the source targets, whose paths end in a media type name and a numeric index after a
 * module and a device or channel address. The plain target derives type, index and its address
 * joins from part positions counted from the end. Device, playback and query targets fix their
 * leading parts and read their own IDs. Index parsing follows std::stoi, so bad text throws
 * invalid_argument or out_of_range, and a playback target built from a source with such an index
 * throws while being constructed.
 */
#include "halvoran/application/core/QzMediaSourceTarget.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Halvoran::Application::Core {
namespace {

using Parts = std::vector<std::string>;

TEST(QzMediaSourceTargetTest, FourPartPath)
{
    // The parts are module, device, type and index; the false forms of the address getters stop
    // before the type and index, and the true forms keep them.
    QzMediaSourceTarget const t("dev1/ch/h264/0");
    EXPECT_EQ(t.MediaMinorType(), MediaType::h264);
    EXPECT_EQ(t.MediaIndex(), 0);
    EXPECT_EQ(t.GetDeviceID(), "ch");
    EXPECT_EQ(t.GetModuleName(), "dev1");
    EXPECT_EQ(t.GetSourceAddressTarget(false), "ch");
    EXPECT_EQ(t.GetSourceAddressTarget(true), "ch/h264/0");
    EXPECT_EQ(t.GetInputAddressTarget(), "ch");
    EXPECT_EQ(t.GetModuleAddressTarget(false), "dev1/ch");
    EXPECT_EQ(t.GetModuleAddressTarget(true), "dev1/ch/h264/0");
    EXPECT_EQ(t.TypeDescription().GetMediaType(), MediaType::h264);
}

TEST(QzMediaSourceTargetTest, ShortPaths)
{
    // With two parts there is no type or index to read, and the type comes out as composite rather
    // than unknown.
    QzMediaSourceTarget const two("mod/dev");
    EXPECT_EQ(two.MediaMinorType(), MediaType::composite);
    EXPECT_EQ(two.MediaIndex(), 0);
    EXPECT_EQ(two.GetSourceAddressTarget(true), "");
    EXPECT_EQ(two.GetModuleAddressTarget(false), "mod/dev"); // end 0 means all
    QzMediaSourceTarget const three("mod/dev/aac");
    EXPECT_EQ(three.MediaMinorType(), MediaType::unknown); // part N-2 is "dev"
    EXPECT_EQ(three.GetSourceAddressTarget(false), "");
    EXPECT_EQ(three.MediaIndex(), 0);
    QzMediaSourceTarget const none;
    EXPECT_EQ(none.GetModuleName(), "");
    EXPECT_EQ(none.GetDeviceID(), "");
    EXPECT_EQ(none.GetModuleAddressTarget(true), "");
}

TEST(QzMediaSourceTargetTest, BuiltFromComponents)
{
    // The address "a/b" is split into two parts, and the index is written in decimal, sign
    // included.
    QzMediaSourceTarget const t("mod", "a/b", MediaType::mjpeg, -3);
    EXPECT_EQ(t.PathParts(), (Parts{"mod", "a", "b", "mjpeg", "-3"}));
    EXPECT_EQ(t.MediaIndex(), -3);
    QzMediaSourceTarget const p("x/y", MediaType::vp9, 12);
    EXPECT_EQ(p.PathParts(), (Parts{"x", "y", "vp9", "12"}));
}

TEST(QzMediaSourceTargetTest, BadIndexThrowsLikeStoi)
{
    try {
        (void)QzMediaSourceTarget("m/d/h264/abc").MediaIndex();
        ADD_FAILURE() << "no exception";
    } catch (std::invalid_argument const& e) {
        EXPECT_STREQ(e.what(), "stoi");
    }
    EXPECT_THROW((void)QzMediaSourceTarget("m/d/h264/99999999999").MediaIndex(), std::out_of_range);
    // As with std::stoi, leading whitespace is skipped and parsing stops at the first non-digit,
    // so " 7x" gives 7.
    EXPECT_EQ(QzMediaSourceTarget("m/d/h264/ 7x").MediaIndex(), 7);
    EXPECT_THROW(QzMediaSourcePlaybackTarget(QzMediaSourceTarget("m/d/h264/x"), "p"), std::invalid_argument);
}

TEST(QzMediaSourceDeviceTargetTest, InputProfileForm)
{
    // The parts are device-manager, device, input ID, profile name, type and index; the input
    // address joins device and input.
    QzMediaSourceDeviceTarget const t("cam", 2, "main", MediaType::h264, 1);
    EXPECT_EQ(t.PathParts(), (Parts{"device-manager", "cam", "2", "main", "h264", "1"}));
    EXPECT_EQ(t.GetInputID(), 2);
    EXPECT_EQ(t.GetProfileName(), "main");
    EXPECT_EQ(t.GetDeviceTarget(), "cam");
    EXPECT_EQ(t.GetEndpointAddress(), "cam");
    EXPECT_EQ(t.GetInputAddressTarget(), "cam/2");
    EXPECT_EQ(t.MediaIndex(), 1);
}

TEST(QzMediaSourceDeviceTargetTest, ShortForms)
{
    // Without input and profile the path is four parts long.
    QzMediaSourceDeviceTarget const t("cam", MediaType::aac, 0);
    EXPECT_EQ(t.PathParts(), (Parts{"device-manager", "cam", "aac", "0"}));
    EXPECT_EQ(t.GetInputID(), 0); // path part 2, "aac", has no digit
    EXPECT_EQ(t.GetProfileName(), "");
    EXPECT_EQ(t.GetInputAddressTarget(), "cam");
    EXPECT_EQ(QzMediaSourceDeviceTarget("cam/x").PathParts(), (Parts{"device-manager", "cam", "x"}));
    EXPECT_EQ(QzMediaSourceDeviceTarget().GetInputID(), 0);
}

TEST(QzMediaSourcePlaybackTargetTest, BuiltAndParsed)
{
    QzMediaSourcePlaybackTarget const built("c1", "p1");
    EXPECT_EQ(built.PathParts(), (Parts{"mediastorageserver", "play", "c1", "p1", "composite", "0"}));
    EXPECT_EQ(built.GetChannelID(), "c1");
    EXPECT_EQ(built.GetPlayID(), "p1");

    // The channel is every part between "play" and the last three, so "a/b" spans two parts.
    QzMediaSourcePlaybackTarget const parsed("mediastorageserver/play/a/b/p1/h264/0");
    EXPECT_EQ(parsed.GetChannelID(), "a/b");
    EXPECT_EQ(parsed.GetPlayID(), "p1");

    // The source's module is dropped, its address "cam/x" becomes the channel, and its type and
    // index are kept.
    QzMediaSourcePlaybackTarget const fromSource(QzMediaSourceTarget("dev/cam/x/aac/2"), "p9");
    EXPECT_EQ(fromSource.PathParts(), (Parts{"mediastorageserver", "play", "cam/x", "p9", "aac", "2"}));

    // Five parts are too few for both the channel and the play ID, so both read as empty.
    QzMediaSourcePlaybackTarget const shortPath("mediastorageserver/play/c1/p1/h264");
    EXPECT_EQ(shortPath.GetChannelID(), "");
    EXPECT_EQ(shortPath.GetPlayID(), "");
}

TEST(QzMediaSourceQueryTargetTest, BuiltAndParsed)
{
    // The built form ends in timeline_raw and index 0.
    QzMediaSourceQueryTarget const built("c1", "q1");
    EXPECT_EQ(built.PathParts(), (Parts{"mediastorageserver", "query", "c1", "q1", "timeline_raw", "0"}));
    EXPECT_EQ(built.GetChannelID(), "c1");
    EXPECT_EQ(built.GetQueryID(), "q1");
    EXPECT_EQ(built.MediaMinorType(), MediaType::timeline_raw);

    // Unlike the short playback path, three parts still yield the channel; only the query ID is
    // empty.
    QzMediaSourceQueryTarget const three("mediastorageserver/query/c1");
    EXPECT_EQ(three.GetChannelID(), "c1");
    EXPECT_EQ(three.GetQueryID(), "");
    QzMediaSourceQueryTarget const seven("mediastorageserver/query/a/b/q1/timeline_raw/0");
    EXPECT_EQ(seven.GetChannelID(), "a/b");
    EXPECT_EQ(seven.GetQueryID(), "q1");
}

} // namespace
} // namespace Halvoran::Application::Core
