/*
 * Tests CheckJsonNesting, which accepts a value whose arrays and objects open at once reach
 * exactly the limit and otherwise throws std::runtime_error naming the limit. Each row is checked
 * at its own depth and one below it. Pure array chains probe the default limit of 512.
 */
#include "halvoran/utility/JsonNesting.h"

#include <testing/MessageOf.h>

#include <gtest/gtest.h>

#include <string>

namespace Halvoran::Utility::Json {
namespace {

using nlohmann::json;
using testing_support::MessageOf;

json Nested(std::size_t depth)
{
    // Nested(3) parses "[[[]]]", which is three levels deep.
    return json::parse(std::string(depth, '[') + std::string(depth, ']'));
}

TEST(JsonNesting, CountsArraysAndObjectsOpenAtOnce)
{
    struct Row {
        char const* text;
        std::size_t depth;
    } const rows[] = {
        {"1", 0},
        {R"("[[[")", 0},
        {"[]", 1},
        {"{}", 1},
        {"[1, [2], 3]", 2},
        {R"({"a": {"b": [{}]}, "c": 1})", 4},
        {"[[], [], [[]], []]", 3},
        {R"([{"a": [1]}, {"b": {"c": {}}}])", 4},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.text);
        auto const value = json::parse(row.text);
        EXPECT_NO_THROW(CheckJsonNesting(value, row.depth));
        // A depth-0 row has no smaller limit to fail against, and depth - 1 would wrap around as
        // std::size_t.
        if (row.depth > 0) {
            EXPECT_EQ(MessageOf<std::runtime_error>([&] { CheckJsonNesting(value, row.depth - 1); }),
                      "JSON nested deeper than " + std::to_string(row.depth - 1) + " levels");
        }
    }
}

TEST(JsonNesting, DefaultLimit)
{
    EXPECT_NO_THROW(CheckJsonNesting(Nested(512)));
    EXPECT_EQ(MessageOf<std::runtime_error>([] { CheckJsonNesting(Nested(513)); }),
              "JSON nested deeper than 512 levels");
    // Far deeper than the writer survives; the check itself does not recurse.
    EXPECT_THROW(CheckJsonNesting(Nested(100000)), std::runtime_error);
    // Sibling branches do not add up: the outer array plus Nested(511) reaches 512, and so do the
    // array, the object and Nested(510).
    EXPECT_NO_THROW(CheckJsonNesting(json::array({Nested(511), Nested(511), json::object({{"a", Nested(510)}})})));
}

} // namespace
} // namespace Halvoran::Utility::Json
