/*
 * Unit tests for Render and EscapeSequences. They cover variables, sections, inverted sections and
 * partials, with the context given both as a map and as a node. They check the MaxPartialDepth
 * limit on nested partials and its error, that values go in without HTML escaping, and rendering
 * from several threads at once. They also check how EscapeSequences turns backslash and \x escapes
 * into bytes.
 */
#include <qor/templating/Render.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using qor::templating::EscapeSequences;
using qor::templating::Render;

TEST(Render, FillsVariablesSectionsAndPartials)
{
    // Holds one value per tag kind used below. "missing" is deliberately absent, so it renders as
    // nothing.
    mstch::map const context{
        {"name", std::string("World")},
        {"items", mstch::array{mstch::map{{"n", std::string("a")}}, mstch::map{{"n", std::string("b")}}}},
        {"none", mstch::array{}},
        {"count", 3},
    };
    struct Case {
        char const* text;
        char const* rendered;
    } const cases[] = {
        {"Hello {{name}}!", "Hello World!"},
        {"{{#items}}<{{n}}>{{/items}}", "<a><b>"},
        {"{{^none}}empty{{/none}}", "empty"},
        {"{{count}} {{missing}}.", "3 ."},
        {"{{> line}}", "[World]"},
        {"{{#items}}{{> item}}{{/items}}", "(a)(b)"},
    };
    qor::templating::Partials const partials{{"line", "[{{name}}]"}, {"item", "({{n}})"}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Render(c.text, context, partials), c.rendered);
        // The same context is passed again wrapped in an mstch::node, and both forms must give the
        // same text.
        EXPECT_EQ(Render(c.text, mstch::node(context), partials), c.rendered);
    }
}

// A chain of `depth` partials p1 > p2 > ... ending in "end".
qor::templating::Partials Chain(std::size_t depth)
{
    // For example, Chain(3) gives p1 = {{> p2}}, p2 = {{> p3}} and p3 = end, which is three levels
    // of nesting.
    qor::templating::Partials partials;
    for (std::size_t i = 1; i <= depth; ++i)
        partials["p" + std::to_string(i)] = i == depth ? "end" : "{{> p" + std::to_string(i + 1) + "}}";
    return partials;
}

TEST(Render, PartialsNestAtMostToTheLimit)
{
    auto const limit = qor::templating::MaxPartialDepth;
    // Nesting exactly to the limit is still allowed.
    EXPECT_EQ(Render("{{> p1}}", mstch::map{}, Chain(limit)), "end");
    // A recursive partial over data that ends the recursion renders as usual.
    mstch::map const tree{{"name", std::string("a")},
                          {"kids", mstch::array{mstch::map{{"name", std::string("b")}, {"kids", mstch::array{}}}}}};
    qor::templating::Partials const node{{"node", "{{name}}({{#kids}}{{> node}}{{/kids}})"}};
    EXPECT_EQ(Render("{{> node}}", tree, node), "a(b())");

    struct Case {
        char const* name;
        std::string text;
        qor::templating::Partials partials;
    } const cases[] = {
        {"itself", "{{> self}}", {{"self", "x{{> self}}"}}},
        {"through another, after a delimiter change", "{{> a}}", {{"a", "{{> b}}"}, {"b", "{{=| |=}}|> a|"}}},
        {"one level too deep", "{{> p1}}", Chain(limit + 1)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Render(c.text, mstch::map{}, c.partials);
            // Reached only when Render returned instead of throwing.
            ADD_FAILURE() << "no exception";
        } catch (std::invalid_argument const& error) {
            EXPECT_STREQ(error.what(), "Mustache partials nest deeper than 32 levels");
        }
    }
    // Behind a section the data skips, a self-inclusion does no harm.
    EXPECT_EQ(Render("{{#no}}{{> self}}{{/no}}ok", mstch::map{}, {{"self", "{{> self}}"}}), "ok");
}

// Values are inserted as they are: mstch's HTML escaping is switched off for
// the whole process by the first call.
TEST(Render, InsertsValuesWithoutHtmlEscaping)
{
    // The value holds every HTML special character, and all three tag forms must insert it
    // unchanged.
    mstch::map const context{{"v", std::string("<a href=\"x\">&'/</a>")}};
    EXPECT_EQ(Render("{{v}}|{{{v}}}|{{&v}}", context),
              "<a href=\"x\">&'/</a>|<a href=\"x\">&'/</a>|<a href=\"x\">&'/</a>");
}

TEST(Render, RendersFromManyThreadsAtOnce)
{
    mstch::map const context{{"v", std::string("<&>")}};
    // Eight threads each render 50 times into their own slot. They only read the shared context,
    // so a wrong or torn result can come only from Render itself.
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&result, &context] {
            for (int i = 0; i < 50; ++i)
                result = Render("{{#v}}{{v}}{{/v}}", context);
        });
    for (auto& thread : threads)
        thread.join();
    for (auto const& result : results)
        EXPECT_EQ(result, "<&>");
}

// Copies the characters into unsigned bytes so they compare with EscapeSequences' result.
std::vector<unsigned char> Bytes(std::string const& text)
{
    return {text.begin(), text.end()};
}

TEST(EscapeSequences, ReplacesBackslashAndHexEscapes)
{
    struct Case {
        char const* name;
        std::string text;
        std::vector<unsigned char> bytes;
    } const cases[] = {
        {"hex", R"(\x41)", {0x41}},
        {"escaped backslash", R"(\\x41)", Bytes(R"(\x41)")},
        {"second digit not hex is dropped", R"(\x4g)", {0x04}},
        {"sign", R"(\x-1)", {0xFF}},
        {"leading blank", "\\x 7", {0x07}},
        {"no digit", R"(\xzz)", Bytes(R"(\xzz)")},
        {"one byte after x", R"(\x4)", Bytes(R"(\x4)")},
        {"trailing backslash", "ab\\", Bytes("ab\\")},
        {"unknown escape", R"(\n)", Bytes(R"(\n)")},
        {"in text", R"(a\x62c\\d)", Bytes(R"(abc\d)")},
        {"upper-case hex", R"(\xFF\x0a)", {0xFF, 0x0A}},
        {"empty", "", {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscapeSequences(c.text), c.bytes);
    }
}

} // namespace
