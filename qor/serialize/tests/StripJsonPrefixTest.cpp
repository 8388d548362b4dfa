/*
 * Checks that StripJsonPrefix unwraps only {"value0": X} to X, both when returning a view and when
 * editing a string in place, and leaves every other text whole.
 */
#include <qor/serialize/StripJsonPrefix.h>
#include <qor/serialize/JsonArchive.h>

#include <cereal/types/vector.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Any white space may sit between the tokens. Another key, an unquoted key, a missing colon or
// brace, trailing text or an empty value keeps the input.
TEST(StripJsonPrefix, UnwrapsOnlyTheSingleValueForm)
{
    struct Case {
        char const* text;
        char const* result;
    } const cases[] = {
        {R"({"value0":5})", "5"},
        {" { \"value0\" : [ 1, 2 ] } ", "[ 1, 2 ]"},
        {"\t{\r\n\"value0\"\f:\v\"text\"\n}\n", "\"text\""},
        {R"({"value0": {"a": {"b": 1}}})", R"({"a": {"b": 1}})"},
        {R"({"value1": 5})", R"({"value1": 5})"},
        {R"({"value0": 5)", R"({"value0": 5)"},
        {R"({"value0" 5})", R"({"value0" 5})"},
        {R"({value0: 5})", R"({value0: 5})"},
        {R"({"value0": 5} x)", R"({"value0": 5} x)"},
        {R"({"value0":   })", R"({"value0":   })"},
        {"", ""},
        {"   ", "   "},
        {"5", "5"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cereal::utils::StripJsonPrefix(boost::string_view(c.text)), c.result);
        std::string text = c.text;
        cereal::utils::StripJsonPrefix(text);
        EXPECT_EQ(text, c.result);
    }
}

TEST(StripJsonPrefix, ViewPointsIntoTheText)
{
    std::string const text = R"({ "value0": true })";
    boost::string_view const value = cereal::utils::StripJsonPrefix(boost::string_view(text));
    // The view starts 12 characters in: "{", a space, the 8-character quoted key, ":" and a space.
    EXPECT_EQ(value.data(), text.data() + 12);
    EXPECT_EQ(value, "true");
}

TEST(StripJsonPrefix, UnwrapsWhatTheJsonArchiveWrites)
{
    std::ostringstream out;
    {
        cereal::JSONOutputArchive archive(out);
        archive(std::vector<int>{1, 2});
    }
    std::string text = out.str();
    cereal::utils::StripJsonPrefix(text);
    EXPECT_EQ(text.front(), '[');
    EXPECT_EQ(text.back(), ']');
}

} // namespace
