/*
 * Tests ToJson and ToXml. ToJson quotes its text and escapes quotes, backslashes, "/", control
 * bytes and the angle brackets, passing other bytes through. ToXml replaces the five XML special
 * characters. Both read only the characters of a view, and each can either append to a string and
 * return it or write to a stream.
 */
#include <qor/serialize/Escape.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

namespace {

using namespace std::string_literals;

TEST(ToJson, QuotesAndEscapes)
{
    // The s suffix on the NUL case builds a std::string of the whole literal; a plain char pointer
    // would end the text at the NUL.
    struct Case {
        std::string text;
        std::string json;
    } const cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"a\nb/c<d", R"("a\nb\/c\u003cd")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {"\"quoted\" \\ back", R"("\"quoted\" \\ back")"},
        {"<tag>", R"("\u003ctag\u003e")"},
        {"nul\0here"s, R"("nul\u0000here")"},
        {"\x01\x1f\x0b", R"("\u0001\u001f\u000b")"},
        {"caf\xc3\xa9 \x7f", "\"caf\xc3\xa9 \x7f\""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(cereal::ToJson(c.text), c.json);
    }
}

// Every ASCII text escapes to a JSON string that a real parser reads back
// as the same text.
TEST(ToJson, AlwaysGivesValidJson)
{
    std::string all;
    for (int c = 0; c < 128; ++c)
        all.push_back(static_cast<char>(c));
    std::string const json = cereal::ToJson(all);
    // A separate parser reads the result back, so the escapes are checked against more than this
    // escaper's own rules.
    EXPECT_EQ(nlohmann::json::parse(json).get<std::string>(), all);
}

TEST(ToJson, EscapesOnlyTheCharactersOfTheView)
{
    std::string const text = "ab\ncd\nef";
    // The view covers only "ab\n", so the text after it is not escaped.
    EXPECT_EQ(cereal::ToJson(boost::string_view(text.data(), 3)), R"("ab\n")");
}

TEST(ToJson, AppendsToAStringAndWritesToAStream)
{
    std::string out = "x=";
    EXPECT_EQ(&cereal::ToJson("a/b", out), &out);
    EXPECT_EQ(out, R"(x="a\/b")");

    std::ostringstream stream;
    cereal::ToJson("a\"b", stream);
    EXPECT_EQ(stream.str(), R"("a\"b")");
}

TEST(ToXml, EscapesTheFiveSpecialCharacters)
{
    struct Case {
        char const* text;
        char const* xml;
    } const cases[] = {
        {"", ""},
        {"plain \n text", "plain \n text"},
        {"'", "&apos;"},
        {"\"a\" & <b> 'c'", "&quot;a&quot; &amp; &lt;b&gt; &apos;c&apos;"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cereal::ToXml(c.text), c.xml);
    }
}

TEST(ToXml, AppendsToAStringAndWritesToAStream)
{
    std::string const text = "a<b>c";
    std::string out = "[";
    cereal::ToXml(boost::string_view(text.data(), 2), out);
    EXPECT_EQ(out, "[a&lt;");

    std::ostringstream stream;
    cereal::ToXml(text, stream);
    EXPECT_EQ(stream.str(), "a&lt;b&gt;c");
}

} // namespace
