/*
 * Tests the runtime type layer of the object model: type checks and downcasts by registered type
 * id, the wording of cast failures, empty iteration and the shared empty constraint of
 * non-container values, the stream form, copy semantics and option names. Objects are built either
 * by registered name through Object::Make or directly as value types. Cast failures are captured
 * as message text so the exact wording can be compared.
 */
#include <qor/object/Object.h>

#include <qor/object/Objects.h>

#include "Archives.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace testing_object;
using qor::object::Array;
using qor::object::BadCast;
using qor::object::Dictionary;

// Runs the cast and returns the BadCast message, or "no exception" when the cast succeeds, so a
// test can compare the full wording; other exception types are not caught here.
std::string CastFailure(Object const& object, auto cast)
{
    try {
        cast(object);
    } catch (BadCast const& error) {
        return error.what();
    }
    return "no exception";
}

TEST(ObjectRoot, IsComparesTypeIds)
{
    auto const array = Object::Make(Id("qor.object.Array"));
    EXPECT_TRUE(array->Is<Array<Object>>());
    EXPECT_FALSE(qor::object::Bool().Is<Array<Object>>());
}

TEST(ObjectRoot, FailedDowncastsNameBothTypes)
{
    auto const array = Object::Make(Id("qor.object.Array"));
    EXPECT_EQ(CastFailure(*array, [](Object const& o) { o.As<Dictionary<Object>>(); }),
              "Failed to cast the runtime object from 'qor.object.Array' to a 'qor.object.Dictionary'");
    // Built from a hashed name that matches no registered type, so the cast failure names its
    // source as '[not-registered]'.
    Dictionary<Object> stranger(qor::hash::MurmurThree32::MakeData("test.Unknown"), {}, {});
    EXPECT_EQ(CastFailure(stranger, [](Object const& o) { o.As<Array<Object>>(); }),
              "Failed to cast the runtime object from '[not-registered]' to a 'qor.object.Array'");
    // Integer widths are distinct types: As accepts neither the widening Int16 to Int32 nor the
    // narrowing UInt32 to UInt16.
    EXPECT_EQ(CastFailure(qor::object::Int16(7), [](Object const& o) { o.As<qor::object::Int32>(); }),
              "Failed to cast the runtime object from 'qor.object.Int16' to a 'qor.object.Int32'");
    EXPECT_EQ(CastFailure(qor::object::UInt32(7), [](Object const& o) { o.As<qor::object::UInt16>(); }),
              "Failed to cast the runtime object from 'qor.object.UInt32' to a 'qor.object.UInt16'");
    auto const made = Object::Make(Id("qor.object.Dictionary"));
    // The non-const overload of As is checked separately; it must throw and succeed exactly as the
    // const one does.
    Object& mutableDictionary = *made;
    EXPECT_THROW(mutableDictionary.As<Array<Object>>(), BadCast);
    EXPECT_NO_THROW(mutableDictionary.As<Dictionary<Object>>());
}

TEST(ObjectRoot, NonContainersIterateNothingAndShareTheEmptyConstraint)
{
    qor::object::Bool value;
    int visits = 0;
    // A Bool has no children, so a range-for over it runs zero times.
    for ([[maybe_unused]] auto& object : value)
        ++visits;
    EXPECT_EQ(visits, 0);
    EXPECT_TRUE(begin(value) == end(value));
    // Equal addresses for a Bool and an Int32 show that non-containers return one shared
    // constraint object, and that constraint converts to false.
    EXPECT_EQ(&value.GetRequired(), &qor::object::Int32().GetRequired());
    EXPECT_FALSE(value.GetRequired());
}

TEST(ObjectRoot, TextFormNamesTypeAndId)
{
    std::ostringstream out;
    out << *Object::Make(Id("qor.object.Array"));
    // The id is written as the decimal value of the hashed name, so the expected text is built
    // from Id rather than written out.
    EXPECT_EQ(out.str(), "{\"type\":\"qor.object.Array\",\"id\":" + std::to_string(Id("qor.object.Array").GetValue()) + "}");
}

TEST(ObjectRoot, CopyConstructionTakesTypeAndOptionsButNoOwner)
{
    auto const source = std::make_shared<qor::object::Int32>(3);
    source->GetOptions().Set(qor::object::Option::Deserializing);
    qor::object::Int32 copy(*source);
    EXPECT_EQ(copy.GetType(), source->GetType());
    EXPECT_TRUE(copy.GetOptions().Test(qor::object::Option::Deserializing));
    // The copy is a plain stack object that no shared_ptr owns, so weak_from_this is expired even
    // though the source is owned.
    EXPECT_TRUE(copy.weak_from_this().expired());
}

TEST(ObjectRoot, OptionTextAndNames)
{
    EXPECT_EQ(qor::type::ToString(qor::object::Option::Deserializing), "deserializing");
    EXPECT_STREQ(qor::type::Name<qor::object::Option>::Value, "qor.object.Option");
    EXPECT_STREQ(qor::type::Name<qor::object::Options>::Value, "qor.object.Options");
}

} // namespace
