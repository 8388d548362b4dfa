/*
 * Tests the checks that a request body has the JSON members a handler needs. ValidateJsonFields
 * returns nullopt when the body passes. Otherwise it returns a message naming the required members
 * absent from the top-level object, or the optional ones when none of them is present. Text that
 * is not JSON throws the parser's exception, and bodies nested too deep throw. MissingJsonFields
 * gives the names absent from a JSON value, in order and with repeats.
 */
#include <halvoran/application/core/RestfulJsonFields.h>

#include <testing/MessageOf.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace Halvoran::Application::Core::RestfulUtilities;
using Names = std::vector<std::string>;
using testing_support::MessageOf;

// These are message prefixes; the names follow them, joined by ", ".
std::string const missing = "The following fields are missing and are required: ";
std::string const noneOptional = "The following fields are optional however at least one is required: ";

TEST(RestfulJsonFields, ChecksOfBodyTexts)
{
    // The rows show that a present null member counts, while nested members and array contents do
    // not. Names are case-sensitive, and repeats are reported each time. Once required names are
    // given, the optional list is not checked; with no required names, an empty optional list
    // still fails.
    struct Row {
        char const* name;
        Names required;
        Names optional;
        char const* body;
        std::optional<std::string> result;
    } const rows[] = {
        {"empty body", {"id"}, {}, "", "Invalid Json data. Body was empty"},
        {"null member counts as present", {"id", "name"}, {}, R"({"name":null})", missing + "id"},
        {"both missing in order", {"id", "name"}, {}, "{}", missing + "id, name"},
        {"array has no members", {"id"}, {}, "[1,2]", missing + "id"},
        {"names are case-sensitive", {"ID"}, {}, R"({"id":1})", missing + "ID"},
        {"nested members do not count", {"id"}, {}, R"({"a":{"id":1}})", missing + "id"},
        {"duplicates repeat", {"id", "id"}, {}, "{}", missing + "id, id"},
        {"required present", {"id", "name"}, {}, R"({"name":1,"id":2})", std::nullopt},
        {"one optional present", {}, {"a", "b"}, R"({"b":0})", std::nullopt},
        {"no optional present", {}, {"a", "b"}, R"({"c":0})", noneOptional + "a, b"},
        {"optional on an array", {}, {"a"}, R"(["a"])", noneOptional + "a"},
        {"required ignores optional", {"id"}, {"a"}, R"({"id":1})", std::nullopt},
        {"both lists empty", {}, {}, R"({"x":1})", noneOptional},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ValidateJsonFields(row.required, row.optional, row.body), row.result);
    }
}

TEST(RestfulJsonFields, TextThatIsNoJsonThrowsTheParseError)
{
    // Only the empty string gets the empty-body message. Whitespace-only, truncated, trailing and
    // single-quoted text all reach the parser and throw parse_error.
    for (auto const* body : {" ", "\n", "{", R"({"id":1} x)", "{'id':1}"}) {
        SCOPED_TRACE(body);
        EXPECT_THROW(ValidateJsonFields({"id"}, {}, body), nlohmann::json::parse_error);
    }
    // A number too large for a double throws out_of_range rather than parse_error.
    EXPECT_THROW(ValidateJsonFields({"id"}, {}, R"({"id":1e999})"), nlohmann::json::out_of_range);
}

// The readers a body goes on to recurse; one too deep for them is refused.
TEST(RestfulJsonFields, DeeplyNestedBodiesAreRefused)
{
    auto const nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // 512 levels are still read, and only the missing id is reported.
    EXPECT_EQ(ValidateJsonFields({"id"}, {}, nested(512)), "The following fields are missing and are required: id");
    // Both 513 nested arrays and an object around 512 arrays are one level too deep.
    for (auto const& body : {nested(513), R"({"id": )" + nested(512) + "}"}) {
        EXPECT_EQ(MessageOf<std::runtime_error>([&] { ValidateJsonFields({"id"}, {}, body); }),
                  "JSON nested deeper than 512 levels");
    }
}

TEST(RestfulJsonFields, MissingFieldsOfEmptyAndOtherValues)
{
    Names const fields{"a", "b", "a"};
    // A null, an array or a string has no members, so every name is missing, repeats included.
    EXPECT_EQ(MissingJsonFields(nullptr, fields), fields);
    EXPECT_EQ(MissingJsonFields(nlohmann::json::array(), fields), fields);
    EXPECT_EQ(MissingJsonFields("text", fields), fields);
    // Only the present names are dropped; both copies of "a" stay, in their original order.
    EXPECT_EQ(MissingJsonFields({{"b", 1}}, fields), (Names{"a", "a"}));
    EXPECT_EQ(MissingJsonFields({{"b", 1}}, {}), Names{});
}

} // namespace
