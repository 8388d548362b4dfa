/*
 * Tests the attribute helpers. Absent or null members, and any key on a non-object, give no value
 * or the fallback. Present members convert by nlohmann's get rules, and its type_error escapes
 * unchanged. Floats outside the target type are refused with out_of_range. AddOptionalAttribute
 * writes only when a value is given and the key is new, and it writes through push_back.
 */
#include "halvoran/utility/Json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Halvoran::Utility::Json {
namespace {

using nlohmann::json;

// Reads member "a" as T and requires a json::type_error with the given id whose message contains
// the text. Any other exception escapes the try and fails the test.
template <typename T>
void ExpectTypeError(json const& object, int id, std::string const& text)
{
    try {
        GetOptionalAttribute<T>(object, "a");
        FAIL() << "no exception";
    } catch (json::type_error const& e) {
        EXPECT_EQ(e.id, id);
        EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
}

TEST(Json, AbsentAndNullMembersHaveNoValue)
{
    json const object = {{"a", nullptr}};
    EXPECT_FALSE(GetOptionalAttribute<int>(object, "a"));
    EXPECT_FALSE(GetOptionalAttribute<int>(object, "b"));
    EXPECT_FALSE(GetOptionalAttribute<int>(object, "A"));
    EXPECT_EQ(GetAttributeIfPresent<int>(object, "a", 7), 7);
    EXPECT_EQ(GetAttributeIfPresent<std::string>(object, "b", "x"), "x");

    // An array is not an object, so every key reads as absent rather than throwing.
    json const array = json::array({"a", 1});
    EXPECT_FALSE(GetOptionalAttribute<std::string>(array, "a"));
    EXPECT_EQ(GetAttributeIfPresent<int>(array, "a", 3), 3);
}

TEST(Json, MembersConvertByTheLibrarysRules)
{
    // Floats truncate toward zero, so 2.9 gives 2 and -2.9 gives -2.
    EXPECT_EQ(GetOptionalAttribute<int>(json{{"a", 2.9}}, "a"), 2);
    EXPECT_EQ(GetOptionalAttribute<int>(json{{"a", -2.9}}, "a"), -2);
    EXPECT_EQ(GetOptionalAttribute<int>(json{{"a", true}}, "a"), 1);
    // 4294967297 is 2^32 + 1, and narrowing it to a 32-bit int keeps only the low bits, giving 1.
    EXPECT_EQ(GetOptionalAttribute<int>(json{{"a", 4294967297ull}}, "a"), 1);
    EXPECT_EQ(GetOptionalAttribute<std::uint64_t>(json{{"a", 7.5}}, "a"), 7u);
    // An integer -1 read as uint64 wraps to 2^64 - 1 instead of being refused.
    EXPECT_EQ(GetOptionalAttribute<std::uint64_t>(json{{"a", -1}}, "a"), 18446744073709551615u);
    EXPECT_EQ(GetOptionalAttribute<bool>(json{{"a", false}}, "a"), false);
    EXPECT_EQ(GetOptionalAttribute<std::string>(json{{"a", "x"}}, "a"), "x");
    EXPECT_EQ(GetAttributeIfPresent<std::vector<std::string>>(json{{"a", {"x", "y"}}}, "a", {}),
              (std::vector<std::string>{"x", "y"}));
}

TEST(Json, WrongTypesAreTheLibrarysTypeErrors)
{
    ExpectTypeError<int>(json{{"a", "2"}}, 302, "type must be number, but is string");
    ExpectTypeError<std::uint64_t>(json{{"a", true}}, 302, "type must be number, but is boolean");
    ExpectTypeError<bool>(json{{"a", 1}}, 302, "type must be boolean, but is number");
    ExpectTypeError<std::string>(json{{"a", 1}}, 302, "type must be string, but is number");
    ExpectTypeError<std::vector<std::string>>(json{{"a", "x"}}, 302, "type must be array, but is string");
    ExpectTypeError<std::vector<std::string>>(json{{"a", {"x", 1}}}, 302, "type must be string, but is number");
}

TEST(Json, FloatsBeyondTheTargetTypeAreRefused)
{
    // Unlike integer sources, floats out of range throw. 4294967296.0 is 2^32, above the int32
    // maximum.
    for (auto const& value : {json{{"a", 1e50}}, json{{"a", -1e50}}, json{{"a", 4294967296.0}}}) {
        EXPECT_THROW(GetOptionalAttribute<std::int32_t>(value, "a"), json::out_of_range) << value;
    }
    EXPECT_THROW(GetAttributeIfPresent<std::uint8_t>(json{{"a", 256.0}}, "a", 0), json::out_of_range);
    EXPECT_THROW(GetOptionalAttribute<std::uint64_t>(json{{"a", -1.0}}, "a"), json::out_of_range);
    // 2147483647.5 truncates to the int32 maximum, so it is inside the range and accepted.
    EXPECT_EQ(GetOptionalAttribute<std::int32_t>(json{{"a", 2147483647.5}}, "a"), 2147483647);
}

TEST(Json, AddOptionalAttribute)
{
    json object = json::object();
    // An empty optional leaves the object unchanged and adds no null member.
    AddOptionalAttribute<int>(object, "a", std::nullopt);
    EXPECT_EQ(object, json::object());

    AddOptionalAttribute<int>(object, "a", 1);
    AddOptionalAttribute<double>(object, "d", 0.5);
    AddOptionalAttribute<std::uint64_t>(object, "u", 18446744073709551615u);
    AddOptionalAttribute<std::vector<std::string>>(object, "v", std::vector<std::string>{"x"});
    EXPECT_EQ(object, json::parse(R"({"a":1,"d":0.5,"u":18446744073709551615,"v":["x"]})"));
    // json equality compares numbers across their kinds, so these checks confirm separately that
    // the float and unsigned kinds were kept.
    EXPECT_TRUE(object["d"].is_number_float());
    EXPECT_TRUE(object["u"].is_number_unsigned());

    // A member that exists keeps its value.
    AddOptionalAttribute<int>(object, "a", 2);
    EXPECT_EQ(object["a"], 1);

}

// What a set value makes of each kind of target value.
TEST(Json, AddOptionalAttributeTargets)
{
    struct Case {
        char const* name;
        json target;
        char const* expected; // empty: type error 308
    } const cases[] = {
        {"null becomes an object", nullptr, R"({"k":1})"},
        {"empty object", json::object(), R"({"k":1})"},
        {"array gains the pair", json::array(), R"([["k",1]])"},
        {"number", 5, ""},
        {"string", "s", ""},
    };
    for (auto const& row : cases) {
        SCOPED_TRACE(row.name);
        json target = row.target;
        // A non-empty expected text is parsed and compared. An array target gains a two-element
        // ["k",1] pair because the write goes through push_back. Numbers and strings reject
        // push_back, and the type error names their type.
        if (*row.expected) {
            AddOptionalAttribute<int>(target, "k", 1);
            EXPECT_EQ(target, json::parse(row.expected));
            continue;
        }
        try {
            AddOptionalAttribute<int>(target, "k", 1);
            FAIL() << "no exception";
        } catch (json::type_error const& e) {
            EXPECT_EQ(e.id, 308);
            EXPECT_NE(std::string(e.what()).find("cannot use push_back() with " + std::string(row.target.type_name())),
                      std::string::npos);
        }
    }
}

} // namespace
} // namespace Halvoran::Utility::Json
