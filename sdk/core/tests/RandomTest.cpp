/*
 * Tests for the Random helpers. ConvertValueToMinMaxRange maps a value between ranges and throws
 * logic_error on bad input. GenerateRandomInt stays inside a closed range and is uniform over it.
 * The remaining tests cover the 62-character alphabet, how GetRandomID joins two generator draws,
 * generators per thread, and GenerateRandomVector's length. ExpectLogicError is shared by the
 * range tests and checks the exact what() text.
 */
#include "halvoran/random/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <future>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Halvoran::Random {
namespace {

// Only std::logic_error and its subclasses are caught. Any other exception escapes and fails the
// test on its own.
template <typename F>
void ExpectLogicError(F&& f, char const* message)
{
    try {
        f();
        FAIL() << "no exception";
    } catch (std::logic_error const& e) {
        EXPECT_STREQ(e.what(), message);
    }
}

TEST(Random, ConvertValueToMinMaxRange)
{
    using Internal::ConvertValueToMinMaxRange;
    // Case {0,3}→{0,10} with value 1 expects the integer 3 (10/3 ≈ 3.33). A to range of {7,7}
    // sends every value to 7.
    struct Case {
        Internal::Range from;
        Internal::Range to;
        std::int32_t value;
        std::int32_t expected;
    } const cases[] = {
        {{0, 10}, {0, 100}, 5, 50},
        {{0, 10}, {0, 100}, 10, 100},
        {{0, 10}, {-100, 0}, 5, -50},
        {{0, 3}, {0, 10}, 1, 3},
        {{0, 10}, {7, 7}, 3, 7},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ConvertValueToMinMaxRange(c.from, c.to, c.value), c.expected);
    }
    // Values one step past either end of the from range are rejected. An inverted to range and a
    // zero-width from range each have their own message.
    ExpectLogicError([] { ConvertValueToMinMaxRange({0, 10}, {0, 100}, 11); },
                     "Cannot convert value outwith expected from range");
    ExpectLogicError([] { ConvertValueToMinMaxRange({0, 10}, {0, 100}, -1); },
                     "Cannot convert value outwith expected from range");
    ExpectLogicError([] { ConvertValueToMinMaxRange({0, 10}, {5, 4}, 1); },
                     "To range minimum cannot be larger than to range maximum");
    ExpectLogicError([] { ConvertValueToMinMaxRange({3, 3}, {0, 100}, 3); },
                     "Cannot convert from minmax of range zero");
}

TEST(Random, GenerateRandomIntStaysInItsRange)
{
    // A one-value range leaves no choice, so every draw must be 5.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(GenerateRandomInt(5, 5), 5);
    for (int i = 0; i < 1000; ++i) {
        auto const value = GenerateRandomInt(-3, 3);
        EXPECT_GE(value, -3);
        EXPECT_LE(value, 3);
    }
    // The widest range works too.
    GenerateRandomInt(INT32_MIN, INT32_MAX);
    // This is the same message as ConvertValueToMinMaxRange's inverted-range check, so both share
    // that validation text.
    ExpectLogicError([] { GenerateRandomInt(2, 1); }, "To range minimum cannot be larger than to range maximum");
}

// Every value of a small range, the maximum included, turns up about equally
// often. With 60,000 draws over six values, a chi-square above 40 (five
// degrees of freedom) has a probability below 1e-7 for a uniform draw.
TEST(Random, GenerateRandomIntIsUniformOverTheClosedRange)
{
    constexpr int draws = 60000;
    std::array<int, 6> counts{};
    for (int i = 0; i < draws; ++i)
        ++counts.at(GenerateRandomInt(1, 6) - 1);
    double chiSquare = 0;
    double const expected = draws / 6.0;
    for (int count : counts)
        chiSquare += (count - expected) * (count - expected) / expected;
    EXPECT_LT(chiSquare, 40.0) << counts[0] << " " << counts[5];

    std::set<int> seen;
    // The loop stops as soon as both 0 and 1 appear. Missing one in 200 fair draws has probability
    // 2^-199.
    for (int i = 0; i < 200 && seen.size() < 2; ++i)
        seen.insert(GenerateRandomInt(0, 1));
    EXPECT_EQ(seen, (std::set<int>{0, 1}));
}

TEST(Random, CharactersComeFromTheAlphabet)
{
    constexpr std::string_view alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::set<char> seen;
    for (int i = 0; i < 20000; ++i) {
        char const c = GenerateRandomChar();
        // ASSERT stops at the first character outside the alphabet, so one bad value is not
        // reported 20,000 times.
        ASSERT_NE(alphabet.find(c), std::string_view::npos) << c;
        seen.insert(c);
    }
    // All 62 characters must appear at least once within the 20,000 draws.
    EXPECT_EQ(seen.size(), alphabet.size());
}

TEST(Random, IdsAreMadeOfTwoDraws)
{
    auto& generator = GetRandomNumberGenerator();
    // The generator is copied by value and then restored. GetRandomID therefore makes the same two
    // draws, expected as first in the high 32 bits OR second.
    auto const saved = generator;
    std::uint64_t const first = generator();
    std::uint64_t const second = generator();
    generator = saved;
    EXPECT_EQ(GetRandomID(), first << 32 | second);
}

TEST(Random, ThreadsHaveTheirOwnGenerators)
{
    auto const* here = &GetRandomNumberGenerator();
    auto draws = [] {
        std::array<std::uint32_t, 4> values{};
        for (auto& v : values)
            v = GetRandomNumber();
        // The generator's address is taken inside the worker thread, so it can be compared with
        // the main thread's one.
        return std::make_pair(&GetRandomNumberGenerator(), values);
    };
    auto a = std::async(std::launch::async, draws);
    auto b = std::async(std::launch::async, draws);
    auto const [generatorA, valuesA] = a.get();
    auto const [generatorB, valuesB] = b.get();
    EXPECT_NE(generatorA, here);
    EXPECT_NE(generatorA, generatorB);
    // Different draws show that the seeds differ per thread, not just the objects.
    EXPECT_NE(valuesA, valuesB) << "both threads drew from identically seeded generators";
}

TEST(Random, CryptographicBytes)
{
    auto const a = GenerateRandomVector<32>();
    auto const b = GenerateRandomVector<32>();
    EXPECT_EQ(a.size(), 32u);
    // Two equal 32-byte draws would have probability 2^-256 for uniform bytes.
    EXPECT_NE(a, b);
}

} // namespace
} // namespace Halvoran::Random
