/*
 * Tests for the DigitalInputTarget and RelayOutputTarget path types: building them from three
 * pieces or one slash-joined string, part access, printing, JSON conversion, ordering, and failed
 * reads. Together they pin down that a target holds parts split on '/', that getters return empty
 * text for missing parts, and that JSON stores the joined text. A round trip through that text can
 * lose an empty final part.
 */
#include <halvoran/application/deviceio/DeviceIOTargets.h>

#include "Printed.h"

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Halvoran::Application::DeviceIO;
using nvr_testing::Printed;
using testing_support::MessageOf;
using Json = nlohmann::json;

TEST(DeviceIOTargets, ThreePartsGiveModuleDeviceAndIdentifier)
{
    DigitalInputTarget const input("m", "d", "3");
    EXPECT_EQ(input.GetModule(), "m");
    EXPECT_EQ(input.GetDevice(), "d");
    EXPECT_EQ(input.GetDigitalInputId(), "3");
    EXPECT_EQ(input.GetDeviceTarget(), "m/d");
    EXPECT_EQ(Printed(input), "DigitalInputTarget{m/d/3}");
    // The JSON form is the joined string itself, not an object with separate fields.
    EXPECT_EQ(Json(input), Json("m/d/3"));

    RelayOutputTarget const output("m", "d", "3");
    EXPECT_EQ(output.GetRelayOutputId(), "3");
    EXPECT_EQ(Printed(output), "RelayOutputTarget{m/d/3}");
    // Reading takes a plain string for either target type, and the result compares equal to the
    // three-piece construction.
    EXPECT_EQ(Json("m/d/3").get<RelayOutputTarget>(), output);
    EXPECT_EQ(Json("m/d/3").get<DigitalInputTarget>(), input);
}

TEST(DeviceIOTargets, MissingPartsReadAsEmpty)
{
    // Each row lists the text, its expected part count, and the expected getters. An empty text
    // has no parts yet still gives "/" as its device target, "m/d//" keeps three parts, and "/d/1"
    // keeps an empty first part.
    struct Case {
        char const* text;
        std::size_t parts;
        char const* device;
        char const* id;
        char const* deviceTarget;
    } const cases[] = {
        {"", 0, "", "", "/"},
        {"m/d", 2, "d", "", "m/d"},
        {"m/d//", 3, "d", "", "m/d"},
        {"/d/1", 3, "d", "1", "/d"},
        {"m/d/a/b", 4, "d", "a", "m/d"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        DigitalInputTarget const target(c.text);
        EXPECT_EQ(target.PathParts().size(), c.parts);
        EXPECT_EQ(target.GetDevice(), c.device);
        EXPECT_EQ(target.GetDigitalInputId(), c.id);
        EXPECT_EQ(target.GetDeviceTarget(), c.deviceTarget);
    }
    // A default target prints with nothing between the braces.
    EXPECT_EQ(Printed(DigitalInputTarget()), "DigitalInputTarget{}");
}

TEST(DeviceIOTargets, SlashesInsidePiecesMakeMoreParts)
{
    DigitalInputTarget const split("m", "d", "a/b");
    // A slash inside the identifier piece is split like any other, so "a/b" yields four parts in
    // total and the identifier getter returns only "a".
    EXPECT_EQ(split.GetTarget(0, 0), "m/d/a/b");
    EXPECT_EQ(split.GetDigitalInputId(), "a");
    // An empty identifier piece leaves only two parts.
    EXPECT_EQ(RelayOutputTarget("m", "d", "").PathParts().size(), 2u);
    EXPECT_EQ(RelayOutputTarget("", "d", "1").GetTarget(0, 0), "/d/1");
}

TEST(DeviceIOTargets, AnEmptyLastPartDoesNotSurviveTheText)
{
    // "m/d//" holds three parts, the last one empty. Its text "m/d/" reads back as two parts, so
    // the round trip does not compare equal.
    DigitalInputTarget const written("m/d//");
    Json const json = written;
    EXPECT_EQ(json, Json("m/d/"));
    auto const read = json.get<DigitalInputTarget>();
    EXPECT_EQ(read.PathParts().size(), 2u);
    EXPECT_FALSE(read == written);
}

TEST(DeviceIOTargets, OrderFollowsTheJoinedText)
{
    std::vector<RelayOutputTarget> targets{RelayOutputTarget("a/b/c"), RelayOutputTarget("a/b"),
                                           RelayOutputTarget("a/B")};
    // Sorting follows the joined text byte by byte: 'B' (0x42) comes before 'b' (0x62), and "a/b"
    // comes before its extension "a/b/c".
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets[0].GetTarget(0, 0), "a/B");
    EXPECT_EQ(targets[1].GetTarget(0, 0), "a/b");
    EXPECT_EQ(targets[2].GetTarget(0, 0), "a/b/c");
}

TEST(DeviceIOTargets, ReadingNeedsAStringAndKeepsTheTargetOnError)
{
    // Every non-string JSON kind throws type_error 302, and the target keeps the value it had
    // before the read.
    for (auto const& bad : {Json(1), Json(true), Json(nullptr), Json::array(), Json::object()}) {
        SCOPED_TRACE(bad.dump());
        DigitalInputTarget target("m/d/1");
        EXPECT_EQ(MessageOf<Json::type_error>([&] { from_json(bad, target); }),
                  "[json.exception.type_error.302] type must be string, but is " + std::string(bad.type_name()));
        EXPECT_EQ(target.GetTarget(0, 0), "m/d/1");
    }
}

} // namespace
