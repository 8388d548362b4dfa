/*
 * Tests the Level text table and its conversions, and printing and bit tests on the Levels set.
 * Single levels are distinct bits (1, 2, 4, 8, 16, 32), and None, Default and All are composite
 * values. A Levels value holds a bitmask and prints the names of the single levels it contains.
 */
#include "qor/logging/Level.h"
#include "qor/logging/Levels.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

using qor::logging::Level;
using qor::logging::Levels;

// Renders any streamable value to a string through its operator<<.
template <typename T>
std::string Print(T const& value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

TEST(Level, TextTableHoldsTheNinePairsInValueOrder)
{
    std::vector<std::pair<int, std::string>> table;
    // GetMap yields the pairs in ascending value order. Default is 56, which is 8|16|32, and All
    // is 255.
    for (auto const& [level, text] : qor::type::Strings<Level>::GetMap())
        table.emplace_back(static_cast<int>(level), text);
    std::vector<std::pair<int, std::string>> const expected{
        {0, "none"},    {1, "trace"}, {2, "debug"},   {4, "info"}, {8, "warning"},
        {16, "error"},  {32, "fatal"}, {56, "default"}, {255, "all"}};
    EXPECT_EQ(table, expected);
}

TEST(Level, ConvertsToAndFromText)
{
    EXPECT_EQ(qor::type::ToString(Level::Default), "default");
    EXPECT_EQ(qor::type::ToString(Level::All), "all");
    EXPECT_EQ(qor::type::ToString(Level::None), "none");
    // A value of 3 is a combination with no text of its own, so ToString refuses it.
    EXPECT_THROW(qor::type::ToString(static_cast<Level>(3)), std::invalid_argument);

    // FromString skips leading spaces and stops at the first character that cannot continue a
    // name. For "  warning|error" it consumes 2 spaces plus 7 letters, which is 9. For "debugx" it
    // consumes 5.
    unsigned long consumed = 0;
    EXPECT_EQ(qor::type::FromString<Level>("  warning|error", &consumed), Level::Warning);
    EXPECT_EQ(consumed, 9u);
    EXPECT_EQ(qor::type::FromString<Level>("debugx", &consumed), Level::Debug);
    EXPECT_EQ(consumed, 5u);
}

TEST(Level, PrintsQuotedTextAndThrowsAfterTheQuoteForUnknownValues)
{
    // The text is printed in double quotes. For an unknown value the opening quote is already
    // written when the lookup throws, so the stream keeps just that one quote.
    EXPECT_EQ(Print(Level::Error), "\"error\"");
    std::ostringstream stream;
    EXPECT_THROW(stream << static_cast<Level>(64), std::invalid_argument);
    EXPECT_EQ(stream.str(), "\"");
}

TEST(Levels, PrintsSetLevelsInTheFixedOrder)
{
    struct Case {
        Levels levels;
        char const* expected;
    };
    // The print order is trace, info, debug, warning, error, fatal, with info before debug. Bits
    // with no single level, such as 64 and 128, are skipped, so 128|16 prints only error.
    Case const cases[] = {
        {Levels(), "[]"},
        {Level::Trace | Level::Debug | Level::Info, R"(["trace","info","debug"])"},
        {Levels(Level::Default), R"(["warning","error","fatal"])"},
        {Levels(Level::All), R"(["trace","info","debug","warning","error","fatal"])"},
        {Levels::FromValue(64), "[]"},
        {Levels::FromValue(128 | 16), R"(["error"])"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Print(c.levels), c.expected);
    }
}

TEST(Levels, CombinesAndTestsSingleBits)
{
    Levels levels;
    EXPECT_FALSE(levels.Has(Level::Error));
    levels |= Level::Error;
    levels |= Level::Trace;
    // Error is 16 and Trace is 1, so the mask is 17.
    EXPECT_EQ(levels.GetValue(), 17);
    EXPECT_TRUE(levels.Has(Level::Trace));
    EXPECT_FALSE(levels.Has(Level::Debug));
    // None is the empty value, and Has reports false for it even on a non-empty set.
    EXPECT_FALSE(levels.Has(Level::None));
    Levels copy = levels;
    EXPECT_EQ(copy, levels);
}

} // namespace
