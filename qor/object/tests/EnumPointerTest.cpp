/*
 * Tests the Enum and Pointer object classes. Specializations of qor::type::Name give the two test
 * enumerations their type names: Dummy uses the name the C interface expects, and Other uses a
 * different one. Enum's typed reads compare the requested enumeration's id with the stored one and
 * throw BadCast when they differ. A Pointer made empty adopts the pointee type of its first Set
 * and refuses a different type afterwards.
 */
#include <qor/object/Enum.h>

#include <qor/object/Pointer.h>

#include "Archives.h"

#include <gtest/gtest.h>

namespace test_enum {
enum class Dummy : unsigned short { A = 1, B = 2 };
enum class Other : unsigned short { A = 1 };
} // namespace test_enum

// GetValue<T> uses this name's id to check that the stored enumeration is the one asked for.
template <>
struct qor::type::Name<test_enum::Dummy> {
    static constexpr char const* Value = "qor.object.enum.Dummy";
};
template <>
struct qor::type::Name<test_enum::Other> {
    static constexpr char const* Value = "test.enum.Other";
};

namespace {

using namespace testing_object;
using namespace qor::object;

TEST(Enum, TypedAccessChecksTheEnumeration)
{
    auto const made = MakeAs<Enum<Object>>("qor.object.Enum");
    // A default Enum from the registry does not hold Dummy's id, so the typed read throws.
    EXPECT_THROW(made->GetValue<test_enum::Dummy>(), qor::type::BadCast);

    Enum<Object> value(test_enum::Dummy::B);
    EXPECT_EQ(value.GetValue<test_enum::Dummy>(), test_enum::Dummy::B);
    value.SetValue(test_enum::Dummy::A);
    EXPECT_EQ(value.GetRawValue(), 1u);

    Enum<Object> other(test_enum::Other::A);
    try {
        other.GetValue<test_enum::Dummy>();
        FAIL();
    } catch (qor::type::BadCast const& error) {
        EXPECT_STREQ(error.what(), "Instance of qor.object.enum.Dummy is not the same as the enum stored in this class");
    }
}

TEST(Enum, SetAndEquality)
{
    Enum<Object> target;
    target.Set(Enum<Object>(test_enum::Dummy::B));
    EXPECT_EQ(target.GetValue<test_enum::Dummy>(), test_enum::Dummy::B);
    EXPECT_THROW(target.Set(Int32(1)), BadCast);
    EXPECT_FALSE(target.EqualTo(Int32(2)));
    EXPECT_FALSE(Enum<Object>(test_enum::Dummy::A).EqualTo(Enum<Object>(test_enum::Other::A)));
    auto const dummy = Id("qor.object.enum.Dummy");
    // Equality compares the full raw value: 65537 (0x10001) differs from 1, even though the C
    // interface's 16-bit read gives 1 for both.
    EXPECT_FALSE(Enum<Object>(dummy, 1).EqualTo(Enum<Object>(dummy, 65537)));
    EXPECT_TRUE(Enum<Object>(dummy, 65537).EqualTo(Enum<Object>(dummy, 65537)));
}

TEST(Pointer, TypeIsAdoptedThenEnforced)
{
    auto const made = MakeAs<Pointer<Object, void>>("qor.object.Pointer");
    EXPECT_EQ(made->GetPointer(), nullptr);
    // A made Pointer starts null with pointee type 0. The first Set adopts "int", and a later
    // "long" is refused with the pointer kept. A null pointer of the same type is accepted and the
    // type stays.
    EXPECT_EQ(made->GetPointeeType().GetValue(), 0u);
    auto const p = std::make_shared<int>(1), q = std::make_shared<int>(2);
    made->Set(p, Id("int"));
    try {
        made->Set(q, Id("long"));
        FAIL();
    } catch (std::invalid_argument const& error) {
        EXPECT_STREQ(error.what(), "Cannot set value from pointer of different type");
    }
    EXPECT_EQ(made->GetPointer(), p);
    made->Set(q, Id("int"));
    EXPECT_EQ(made->GetPointer(), q);
    made->Set(nullptr, Id("int"));
    EXPECT_EQ(made->GetPointer(), nullptr);
    EXPECT_EQ(made->GetPointeeType(), Id("int"));
}

TEST(Pointer, EqualityAndAssignment)
{
    auto const data = std::make_shared<int>(1);
    Pointer<Object, void> a, b;
    a.Set(data, Id("int"));
    b.Set(data, Id("other"));
    // Equality compares only the held pointers, not the pointee type ids. A const Pointer never
    // equals a non-const one, and Set between the two throws BadCast.
    EXPECT_TRUE(a.EqualTo(b));
    EXPECT_FALSE(a.EqualTo(Int32(1)));
    Pointer<Object, void const> constant;
    EXPECT_FALSE(a.EqualTo(constant));
    EXPECT_THROW(constant.Set(a), BadCast);

    auto const c1 = MakeAs<Pointer<Object, void const>>("qor.object.ConstPointer");
    auto const c2 = MakeAs<Pointer<Object, void const>>("qor.object.ConstPointer");
    c1->Set(data, Id("int"));
    c2->Set(data, Id("int"));
    EXPECT_TRUE(c1->EqualTo(*c2));
    EXPECT_NO_THROW((c1->As<Pointer<Object, void const>>()));

    Pointer<Object, void> untyped;
    // Set from another Pointer copies both the pointer and its pointee type.
    untyped.Set(a);
    EXPECT_EQ(untyped.GetPointer(), data);
    EXPECT_EQ(untyped.GetPointeeType(), Id("int"));
}

} // namespace
