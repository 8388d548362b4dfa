#include "qor/hash/MurmurThree32.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>

namespace {

using qor::hash::MurmurThree32;

// Expected values come from an independent implementation (the npm package
// murmurhash3js, x86.hash32 with seed 0x0aef6901).
struct Case {
    std::string text;
    std::uint32_t id;
};
Case const kCases[] = {
    {"", 0x5BF65230},            // the seed's finalisation alone
    {"a", 0xA29184A7},           // tails of one, two and three bytes
    {"ab", 0xFD2BF648},
    {"abc", 0xDB7DA6F2},
    {"abcd", 0x6F9F0971},        // one block, no tail
    {"abcde", 0x19101420},       // a block and a tail
    {"qor.object.Int32", 0xB88C538D},
    {"qor.object.String", 0x67534DAC},
    {"qor.object.Dictionary", 0x16CCA733},
    {"The quick brown fox jumps over the lazy dog", 0xC260C66E},
    {"\xff\x80\xfe", 0x3555035B}, // high bytes count as unsigned
};

TEST(MurmurThree32, MatchesIndependentImplementation)
{
    for (auto const& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MurmurThree32::MakeData(boost::string_view(c.text)).GetValue(), c.id);
        EXPECT_EQ(MurmurThree32::MakeData(c.text.c_str()).GetValue(), c.id);
    }
}

TEST(MurmurThree32, ViewCoversExactlyItsBytes)
{
    std::string const text = "abcdef";
    EXPECT_EQ(MurmurThree32::MakeData(boost::string_view(text.data(), 4)), MurmurThree32::MakeData("abcd"));
}

TEST(MurmurThree32, ValueSemantics)
{
    MurmurThree32 a = MurmurThree32::MakeData("a");
    MurmurThree32 b(0x5BF65230);
    EXPECT_NE(a, b);
    EXPECT_EQ(b, MurmurThree32::MakeData(""));
    EXPECT_EQ(MurmurThree32().GetValue(), 0u);

    swap(a, b);
    EXPECT_EQ(a.GetValue(), 0x5BF65230u);
    EXPECT_EQ(b.GetValue(), 0xA29184A7u);

    EXPECT_EQ(std::hash<MurmurThree32>{}(a), 0x5BF65230u);
    std::unordered_set<MurmurThree32> ids{a, b, a};
    EXPECT_EQ(ids.size(), 2u);

    std::ostringstream out;
    out << MurmurThree32(42);
    EXPECT_EQ(out.str(), "42");
}

} // namespace
