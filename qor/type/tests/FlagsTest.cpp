/*
 * Tests Flags over test::Option in a 64-bit set, where each enumerator's value is its bit index,
 * and a Name specialisation that gives Option a dotted name.
 */
#include "qor/type/Flags.h"
#include "qor/type/Name.h"

#include <gtest/gtest.h>

#include <cstring>

namespace test {
// Last is the top bit of the 64; Beyond is one past the width and exercises the range check.
enum class Option : unsigned short { Deserializing = 0, Other = 5, Last = 63, Beyond = 64 };
using Options = qor::type::Flags<Option, unsigned short, 64>;
} // namespace test

template <>
struct qor::type::Name<test::Option> {
    static constexpr char const* Value = "test.Option";
};

namespace {

using test::Option;
using test::Options;

TEST(Flags, SetTestAndClearSingleEnumerators)
{
    Options options;
    EXPECT_TRUE(options.Empty());
    options.Set(Option::Deserializing);
    EXPECT_TRUE(options.Test(Option::Deserializing));
    EXPECT_FALSE(options.Test(Option::Other));
    EXPECT_TRUE(options.GetBits().test(0));
    // Deserializing is 0, so it maps to bit 0 and the raw value is 1.
    EXPECT_EQ(options.GetBits().to_ullong(), 1u);
    options.Clear(Option::Deserializing);
    EXPECT_TRUE(options.Empty());
    EXPECT_EQ(options, Options());
}

TEST(Flags, EnumeratorValueIsTheBitNumber)
{
    Options options{Option::Other, Option::Last};
    EXPECT_EQ(options.Count(), 2u);
    // Other=5 and Last=63 set bits 5 and 63, a raw value of 0x8000000000000020.
    EXPECT_EQ(options.GetBits().to_ullong(), (1ull << 5) | (1ull << 63));
    options.Reset();
    EXPECT_TRUE(options.Empty());
}

TEST(Flags, EnumeratorsBeyondTheWidthAreRefused)
{
    Options options;
    EXPECT_THROW(options.Set(Option::Beyond), std::out_of_range);
    EXPECT_THROW(options.Test(Option::Beyond), std::out_of_range);
    // A refused Set leaves the set unchanged.
    EXPECT_TRUE(options.Empty());
}

TEST(Name, SpecialisationCarriesTheDottedName)
{
    EXPECT_STREQ(qor::type::Name<Option>::Value, "test.Option");
}

} // namespace
