/*
 * Checks PtzVector's optional pan, tilt and zoom and their JSON form. from_json reads only the
 * components present, does nothing for a non-object, and on a non-number stops after storing the
 * components before it. to_json writes only the set components and leaves the target untouched
 * when none are set.
 */
#include <halvoran/application/ptz/PtzVector.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Halvoran::Application::Ptz::PtzVector;
using testing_support::MessageOf;
using Json = nlohmann::json;

TEST(PtzVector, ReadsThePresentComponents)
{
    auto const vector = Json::parse(R"({"pan":1,"zoom":0.5,"other":"x"})").get<PtzVector>();
    EXPECT_EQ(vector.pan, 1.0f);
    EXPECT_FALSE(vector.tilt.has_value());
    EXPECT_EQ(vector.zoom, 0.5f);
    // A float 1 is written as 1.0, and unset tilt gets no key.
    EXPECT_EQ(Json(vector).dump(), R"({"pan":1.0,"zoom":0.5})");
    // A boolean true reads as 1.0.
    EXPECT_EQ(Json::parse(R"({"tilt":true})").get<PtzVector>().tilt, 1.0f);
}

TEST(PtzVector, WritesFloatsAtDoublePrecision)
{
    // 0.1f widened to double prints as 0.10000000149011612.
    EXPECT_EQ(Json(PtzVector{0.1f, {}, {}}).dump(), R"({"pan":0.10000000149011612})");
}

TEST(PtzVector, NonObjectsReadAsNothingAndKeepTheTarget)
{
    for (auto const& value : {Json::array({1}), Json("pan"), Json(nullptr), Json(3)}) {
        SCOPED_TRACE(value.dump());
        PtzVector vector{2.0f, {}, {}};
        from_json(value, vector);
        EXPECT_EQ(vector, (PtzVector{2.0f, {}, {}}));
    }
}

TEST(PtzVector, ANonNumberFailsAfterTheComponentsBeforeIt)
{
    PtzVector vector;
    // pan is stored before the null tilt throws.
    EXPECT_EQ(MessageOf<Json::type_error>([&] { from_json(Json::parse(R"({"pan":2,"tilt":null})"), vector); }),
              "[json.exception.type_error.302] type must be number, but is null");
    EXPECT_EQ(vector.pan, 2.0f);
    EXPECT_FALSE(vector.tilt.has_value());
}

TEST(PtzVector, AnEmptyVectorLeavesTheTargetAlone)
{
    Json fresh;
    to_json(fresh, PtzVector{});
    EXPECT_TRUE(fresh.is_null());
    Json array = Json::array();
    // A set component needs an object target, so writing into an array throws from operator[].
    EXPECT_EQ(MessageOf<Json::type_error>([&] { to_json(array, PtzVector{1.0f, {}, {}}); }),
              "[json.exception.type_error.305] cannot use operator[] with a string argument with array");
}

TEST(PtzVector, EqualityNeedsTheSameComponentsSet)
{
    auto const nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(PtzVector{}, PtzVector{});
    // Unset and 0.0 are different.
    EXPECT_NE((PtzVector{1.0f, {}, {}}), (PtzVector{1.0f, {}, 0.0f}));
    EXPECT_EQ((PtzVector{1.0f, 2.0f, 3.0f}), (PtzVector{1.0f, 2.0f, 3.0f}));
    PtzVector const withNan{nan, {}, {}};
    // A NaN component makes a vector unequal to itself, as plain float comparison does.
    EXPECT_NE(withNan, withNan);
}

} // namespace
