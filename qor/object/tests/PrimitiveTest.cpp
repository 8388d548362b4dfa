/*
 * Tests assignment, parsing and equality for the primitive value objects. Set copies from an
 * object of exactly the same class and parses a String for numeric targets. Any other source class
 * throws BadCast, and the old value is kept on every failure. Parse raises std::out_of_range for
 * values beyond the target's range and std::invalid_argument for text it cannot read. A derived
 * class that overrides Set(int) also sees assignments parsed from text.
 */
#include <qor/object/Primitive.h>

#include "Archives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace {

using namespace testing_object;
using namespace qor::object;

// Returns the message of an Error; any other std::exception is prefixed with "wrong exception: "
// so a mismatched type fails the comparison visibly, and "no exception" is returned when nothing
// is thrown.
template <typename Error, typename F>
std::string Failure(F&& f)
{
    try {
        f();
    } catch (Error const& error) {
        return error.what();
    } catch (std::exception const& error) {
        return std::string("wrong exception: ") + error.what();
    }
    return "no exception";
}

// Makes a shared String holding the text, used as the source of parsed assignments.
std::shared_ptr<String> Text(std::string text) { return std::make_shared<String>(std::move(text)); }

TEST(Primitive, AssignmentFromTheSameClass)
{
    Int32 target;
    target.Set(Int32(7));
    EXPECT_EQ(target.value, 7);
    // Int16 into Int32 is refused even though the value would fit, since only the exact class is
    // accepted, and the old value 7 is kept.
    EXPECT_EQ(Failure<BadCast>([&] { target.Set(Int16(9)); }),
              "Failed to cast the runtime object from 'qor.object.Int16' to a 'qor.object.Int32'");
    EXPECT_EQ(target.value, 7);
    EXPECT_THROW(Double().Set(Int32(1)), BadCast);
}

TEST(Primitive, AssignmentParsesStrings)
{
    // Integer parsing reads leading decimal digits after whitespace: " 42abc" gives 42, "0x10"
    // stops at the x giving 0, "1e3" stops at the e giving 1, and a leading plus sign is accepted.
    struct Case {
        char const* text;
        int expected;
    } const cases[] = {{" 42abc", 42}, {"0x10", 0}, {"1e3", 1}, {"-128", -128}, {"+7", 7}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        Int32 target;
        target.Set(*Text(c.text));
        EXPECT_EQ(target.value, c.expected);
    }
    Double number;
    // A Double target reads the same "1e3" as 1000, since floating-point parsing accepts
    // exponents.
    number.Set(*Text("1e3"));
    EXPECT_EQ(number.value, 1000.0);
    Int64 wide;
    // Int64 takes 3000000000, a value that does not fit in 32 bits.
    wide.Set(*Text("3000000000"));
    EXPECT_EQ(wide.value, 3000000000L);
}

TEST(Primitive, ParseFailures)
{
    // Range failures report the limits of the target type. For "-1" into unsigned short the
    // message shows 18446744073709551615, the wrapped unsigned long value that Parse<unsigned
    // long> also returns below, which is then rejected by the 0 to 65535 check.
    struct Case {
        std::function<void()> parse;
        std::string expected;
    } const cases[] = {
        {[] { Parse<int>("3000000000"); },
         "The parsed value '3000000000' was out of range of the integer type: -2147483648 to 2147483647"},
        {[] { Parse<signed char>("200"); }, "The parsed value '200' was out of range of the integer type: -128 to 127"},
        {[] { Parse<short>("40000"); }, "The parsed value '40000' was out of range of the integer type: -32768 to 32767"},
        {[] { Parse<unsigned short>("65536"); },
         "The parsed value '65536' was out of range of the integer type: 0 to 65535"},
        {[] { Parse<unsigned char>("256"); }, "The parsed value '256' was out of range of the integer type: 0 to 255"},
        {[] { Parse<unsigned int>("4294967296"); },
         "The parsed value '4294967296' was out of range of the integer type: 0 to 4294967295"},
        {[] { Parse<unsigned short>("-1"); },
         "The parsed value '18446744073709551615' was out of range of the integer type: 0 to 65535"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Failure<std::out_of_range>(c.parse), c.expected);
    }

    // Invalid input comes in two kinds: text too large for the widest read type, and text with no
    // number at all, including empty or blank text; bool accepts neither "True" nor "yes".
    struct Invalid {
        std::function<void()> parse;
        std::string expected;
    } const invalid[] = {
        {[] { Parse<long>("123456789012345678901"); },
         "The string was out of the range of a signed integer: 123456789012345678901"},
        {[] { Parse<short>("abc"); }, "Failed to parse the string into a signed integer: abc"},
        {[] { Parse<short>(""); }, "Failed to parse the string into a signed integer: "},
        {[] { Parse<unsigned short>("abc"); }, "Failed to parse the string into an unsigned integer: abc"},
        {[] { Parse<unsigned long>("99999999999999999999"); },
         "The string was out of the range of an unsigned integer: 99999999999999999999"},
        {[] { Parse<float>("1e39"); }, "The string was out of the range of a floating pointer number: 1e39"},
        {[] { Parse<float>("x"); }, "Failed to parse the string into a floating point number: x"},
        {[] { Parse<double>("1e400"); },
         "The string was out of the range of a double-precision floating pointer number: 1e400"},
        {[] { Parse<double>("x"); }, "Failed to parse the string into a double-precision floating point number: x"},
        {[] { Parse<bool>("True"); }, "Failed to parse the string into a boolean value: True"},
        {[] { Parse<bool>("yes"); }, "Failed to parse the string into a boolean value: yes"},
        {[] { Parse<bool>("  "); }, "Failed to parse the string into a boolean value:   "},
    };
    for (auto const& c : invalid) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Failure<std::invalid_argument>(c.parse), c.expected);
    }
}

TEST(Primitive, ParseAcceptedForms)
{
    // Parse<bool> skips leading spaces and ignores trailing text: "10" and "truest" give true,
    // while "0.5" gives false.
    EXPECT_TRUE(Parse<bool>("  true"));
    EXPECT_TRUE(Parse<bool>("10"));
    EXPECT_TRUE(Parse<bool>("truest"));
    EXPECT_FALSE(Parse<bool>("0.5"));
    EXPECT_FALSE(Parse<bool>("false"));
    // Floating-point parsing accepts 1e39 for double (only float rejects it), "nan", "-Infinity"
    // and hexadecimal floats such as 0x1p4, which is 16.
    EXPECT_EQ(Parse<double>("1e39"), 1e39);
    EXPECT_TRUE(std::isnan(Parse<double>("nan")));
    EXPECT_EQ(Parse<double>("-Infinity"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Parse<double>("0x1p4"), 16.0);
    // An unsigned target accepts "-1" and wraps it to the maximum; only a narrower type's range
    // check rejects it.
    EXPECT_EQ(Parse<unsigned long>("-1"), std::numeric_limits<unsigned long>::max());
    EXPECT_EQ(Parse<unsigned short>("  42abc"), 42);
    EXPECT_EQ(Parse<signed char>("-128"), -128);
}

TEST(Primitive, FailedParseKeepsTheValue)
{
    // The failed parse throws before anything is stored, so the Int8 keeps 5.
    Int8 target(5);
    EXPECT_THROW(target.Set(*Text("200")), std::out_of_range);
    EXPECT_EQ(target.value, 5);
}

TEST(Primitive, Equality)
{
    EXPECT_TRUE(Int32(5).EqualTo(Int32(5)));
    // Equality requires the same class: equal numbers of different widths, or a number and its
    // text, are unequal.
    EXPECT_FALSE(Int32(5).EqualTo(Int64(5)));
    EXPECT_FALSE(Int32(5).EqualTo(*Text("5")));
    EXPECT_FALSE(UInt8(5).EqualTo(UInt16(5)));
    Double nan(std::numeric_limits<double>::quiet_NaN());
    // NaN is unequal even to itself, while 0.0 and -0.0 compare equal, as with the built-in == on
    // floating-point values.
    EXPECT_FALSE(nan.EqualTo(nan));
    EXPECT_TRUE(Float(0.0f).EqualTo(Float(-0.0f)));
    EXPECT_FALSE(Text("1")->EqualTo(Int32(1)));
    EXPECT_TRUE(Text("abc")->EqualTo(*Text("abc")));
    // String equality is exact, so one trailing space makes two strings unequal, while two empty
    // strings are equal.
    EXPECT_FALSE(Text("abc")->EqualTo(*Text("abc ")));
    EXPECT_TRUE(Text("")->EqualTo(*Text("")));
}

TEST(Primitive, StringTakesOnlyStrings)
{
    auto const target = Text("keep");
    EXPECT_EQ(Failure<BadCast>([&] { target->Set(UInt16(7)); }),
              "Failed to cast the runtime object from 'qor.object.UInt16' to a 'qor.object.String'");
    EXPECT_EQ(target->value, "keep");
    // The source holds an embedded null; all three characters are copied, and a later change to
    // the source leaves the target unchanged.
    auto const source = Text(std::string("a\0b", 3));
    target->Set(*source);
    source->value = "changed";
    EXPECT_EQ(target->value, std::string("a\0b", 3));
}

TEST(Primitive, UnsignedAssignment)
{
    UInt16 target;
    // A plain number is stored directly; 65535 is the UInt16 maximum.
    target.Set(65535);
    EXPECT_EQ(target.value, 65535);
    target.Set(*Text("+7"));
    EXPECT_EQ(target.value, 7);
    // UInt32 into UInt16 is refused, keeping the 7 parsed just before.
    EXPECT_THROW(target.Set(UInt32(7)), BadCast);
    EXPECT_EQ(target.value, 7);
}

// Sees every assignment, parsed ones included.
struct Counting : Int32 {
    using Int32::Set;
    // The using declaration keeps the base Set overloads for objects visible beside this override,
    // which counts each call and then stores through the base.
    void Set(int newValue) override
    {
        ++sets;
        Int32::Set(newValue);
    }
    int sets = 0;
};

TEST(Primitive, DerivedSetterSeesEveryAssignment)
{
    Counting target;
    // Both the parsed text and the Int32 copy reach the override, so the count is 2 and the last
    // value, 3, remains.
    target.Set(*Text("12"));
    target.Set(Int32(3));
    EXPECT_EQ(target.sets, 2);
    EXPECT_EQ(target.value, 3);
}

} // namespace
