/*
 * Tests ToString and FromString over Strings<E> specialisations that map enum values to names.
 * Three tables are set up: levels with bit-like values, a Prefix table with overlapping names, a
 * duplicate key and a shared name, and a second level table chosen by the tag type Short. The
 * tests cover lookup, refusal of unknown values, map order, longest-prefix parsing with a consumed
 * count, list parsing, failure messages and single construction under concurrent first use.
 */
#include "qor/type/Strings.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace test {

// The logging library's level table, the main user of these templates.
enum class Level : unsigned char {
    None = 0,
    Trace = 1,
    Debug = 2,
    Info = 4,
    Warning = 8,
    Error = 16,
    Fatal = 32,
    // Default combines Warning, Error and Fatal: 8 + 16 + 32 = 56.
    Default = 56,
    All = 255,
};

enum class Prefix { A = 1, Ab = 2, Other = 3, Same = 4 };

// Only declared: a tag type used as the second template argument to select another table.
struct Short;

} // namespace test

template <>
struct qor::type::Strings<test::Level> {
    static std::map<test::Level, std::string> const& GetMap()
    {
        using test::Level;
        // A function-local static, built once on first call with thread-safe initialisation and
        // the same object afterwards.
        static std::map<Level, std::string> const map{
            {Level::None, "none"},       {Level::Trace, "trace"}, {Level::Debug, "debug"},
            {Level::Info, "info"},       {Level::Warning, "warning"}, {Level::Error, "error"},
            {Level::Fatal, "fatal"},     {Level::All, "all"},     {Level::Default, "default"},
        };
        return map;
    }
};

// Duplicate value: the first pair written stays. Two values share a name.
template <>
struct qor::type::Strings<test::Prefix> {
    static std::map<test::Prefix, std::string> const& GetMap()
    {
        using test::Prefix;
        // Building a std::map from a list keeps the first of two equal keys, so Ab stays ab, abc
        // is dropped and four entries remain.
        static std::map<Prefix, std::string> const map{
            {Prefix::Ab, "ab"}, {Prefix::A, "a"}, {Prefix::Ab, "abc"}, {Prefix::Other, "z"}, {Prefix::Same, "z"},
        };
        return map;
    }
};

// A second table for the same enumeration, chosen by the selection hook.
template <>
struct qor::type::Strings<test::Level, test::Short> {
    static std::map<test::Level, std::string> const& GetMap()
    {
        static std::map<test::Level, std::string> const map{{test::Level::Info, "I"}, {test::Level::Error, "E"}};
        return map;
    }
};

namespace {

using qor::type::FromString;
using qor::type::ToString;
using test::Level;
using test::Prefix;

TEST(Strings, ToStringLooksTheValueUp)
{
    EXPECT_EQ(ToString(Level::Default), "default");
    EXPECT_EQ(ToString(Level::Warning), "warning");
    EXPECT_EQ(ToString(Prefix::Ab), "ab");
    EXPECT_EQ(ToString(Prefix::Same), "z");
    // Extra parentheses keep the template's comma out of the macro arguments.
    EXPECT_EQ((ToString<Level, test::Short>(Level::Error)), "E");
}

TEST(Strings, ToStringRefusesValuesNotInTheTable)
{
    try {
        // 3 is Trace and Debug combined, a value the table does not list.
        ToString(static_cast<Level>(3));
        FAIL() << "no exception";
    } catch (std::invalid_argument const& error) {
        EXPECT_STREQ(error.what(), "Cannot convert the enum into its string representation as the value is out of "
                                   "range of the string representation map");
    }
    // The Short table has no entry for Debug.
    EXPECT_THROW((ToString<Level, test::Short>(Level::Debug)), std::invalid_argument);
}

TEST(Strings, MapIsOrderedByValueAndBuiltOnce)
{
    auto const& map = qor::type::Strings<Level>::GetMap();
    std::vector<Level> keys;
    for (auto const& [value, name] : map)
        keys.push_back(value);
    EXPECT_EQ(keys, (std::vector<Level>{Level::None, Level::Trace, Level::Debug, Level::Info, Level::Warning,
                                        Level::Error, Level::Fatal, Level::Default, Level::All}));
    // The same address on a second call shows the map is a single static.
    EXPECT_EQ(&map, &qor::type::Strings<Level>::GetMap());
}

TEST(Strings, FromStringMatchesTheLongestLeadingName)
{
    struct Case {
        char const* text;
        Level value;
        unsigned long consumed;
    };
    Case const cases[] = {
        {"info", Level::Info, 4},
        {"infox", Level::Info, 4},
        {"debugx", Level::Debug, 5},
        {"  warning|error", Level::Warning, 9},
        {"\t\r\n\f\vall", Level::All, 8},
        {"default", Level::Default, 7},
        {"fatal trailing", Level::Fatal, 5},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned long consumed = 0;
        EXPECT_EQ(FromString<Level>(c.text, &consumed), c.value);
        EXPECT_EQ(consumed, c.consumed);
        EXPECT_EQ(FromString<Level>(c.text), c.value);
    }
}

TEST(Strings, FromStringPrefersLongerNamesAndSmallerValues)
{
    unsigned long consumed = 0;
    // Both a and ab match the start of abc; the longer ab wins and consumes 2.
    EXPECT_EQ(FromString<Prefix>("abc", &consumed), Prefix::Ab);
    EXPECT_EQ(consumed, 2u);
    EXPECT_EQ(FromString<Prefix>("ax", &consumed), Prefix::A);
    EXPECT_EQ(consumed, 1u);
    // Two values named z: the smaller one wins.
    EXPECT_EQ(FromString<Prefix>("z"), Prefix::Other);
}

TEST(Strings, ListsAreParsedByContinuingAfterTheConsumedText)
{
    boost::string_view text = " info|  error|fatal";
    std::vector<Level> levels;
    while (!text.empty()) {
        unsigned long consumed = 0;
        levels.push_back(FromString<Level>(text, &consumed));
        // Spaces after each bar are left for FromString, which skips them as leading whitespace.
        text.remove_prefix(consumed);
        if (!text.empty() && text.front() == '|')
            text.remove_prefix(1);
    }
    EXPECT_EQ(levels, (std::vector<Level>{Level::Info, Level::Error, Level::Fatal}));
}

TEST(Strings, FromStringFailures)
{
    try {
        // Matching is case sensitive, and the message quotes the text after its leading
        // whitespace.
        FromString<Level>("  FATAL now");
        FAIL() << "no exception";
    } catch (std::invalid_argument const& error) {
        EXPECT_STREQ(error.what(), "Failed to convert string into a flag: FATAL now");
    }
    for (char const* blank : {"", "   ", "\t\n"}) {
        SCOPED_TRACE(testing::PrintToString(blank));
        try {
            FromString<Level>(blank);
            FAIL() << "no exception";
        } catch (std::out_of_range const& error) {
            // Blank input fails with std::out_of_range from string_view::substr rather than
            // invalid_argument.
            EXPECT_STREQ(error.what(), "string_view::substr");
        }
    }
}

TEST(Strings, ConcurrentFirstUseBuildsOneTable)
{
    std::vector<std::future<std::map<Prefix, std::string> const*>> results;
    for (int i = 0; i < 8; ++i)
        results.push_back(std::async(std::launch::async, [] { return &qor::type::Strings<Prefix>::GetMap(); }));
    auto const* first = results.front().get();
    for (auto it = results.begin() + 1; it != results.end(); ++it)
        EXPECT_EQ(it->get(), first);
    // Four entries because the duplicate Ab key was dropped.
    EXPECT_EQ(first->size(), 4u);
}

} // namespace
