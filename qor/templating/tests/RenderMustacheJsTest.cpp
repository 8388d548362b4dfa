// Render against the reference Mustache implementation of the npm package
// mustache, run by Node.js on the same templates, data and partials.
#include <qor/templating/Render.h>

#include "testing/TempDirTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using nlohmann::json;

// Turns parsed JSON into the mstch node that Render takes, recursing through arrays and objects.
// Integers are read with get<int>. Any other kind, such as a floating-point number, records a test
// failure and yields a null node, so the remaining cases still run.
mstch::node ToNode(json const& value)
{
    switch (value.type()) {
    case json::value_t::null: return nullptr;
    case json::value_t::boolean: return value.get<bool>();
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return value.get<int>();
    case json::value_t::string: return value.get<std::string>();
    case json::value_t::array: {
        mstch::array array;
        for (auto const& element : value)
            array.push_back(ToNode(element));
        return array;
    }
    case json::value_t::object: {
        mstch::map map;
        for (auto const& [key, element] : value.items())
            map.emplace(key, ToNode(element));
        return map;
    }
    default: ADD_FAILURE() << "no mstch form for " << value.dump(); return nullptr;
    }
}

// One comparison case. data is a JSON document and partials is a JSON object mapping each partial
// name to its template text.
struct Case {
    char const* name;
    char const* text;
    char const* data;
    char const* partials;
    // Values holding HTML's special characters, inserted with {{name}}: the
    // reference escapes them, Render inserts them unchanged on purpose.
    bool differsByEscaping;
};

// Every case is fed to both the reference script and Render, and results are matched to cases by
// position, so the order of this table matters.
Case const Cases[] = {
    {"variable", "Hello {{name}}!", R"~({"name": "World"})~", "{}", false},
    {"whitespace in tags", "{{ name }}|{{{ name }}}", R"~({"name": "x"})~", "{}", false},
    {"missing variable", "[{{nope}}]", "{}", "{}", false},
    {"integers", "{{a}} {{b}}", R"~({"a": 42, "b": -7})~", "{}", false},
    {"escaped variable", "{{html}}", R"~({"html": "<b> & \"q\" 'a' /"})~", "{}", true},
    {"triple mustache", "{{{html}}}", R"~({"html": "<b> & \"q\" 'a' /"})~", "{}", false},
    {"ampersand", "{{&html}}", R"~({"html": "<b> & \"q\""})~", "{}", false},
    {"escaped in section", "{{#list}}{{v}};{{/list}}", R"~({"list": [{"v": "<1>"}, {"v": "a&b"}]})~", "{}", true},
    {"list section", "{{#list}}{{n}},{{/list}}", R"~({"list": [{"n": 1}, {"n": 2}, {"n": 3}]})~", "{}", false},
    {"false section", "{{#f}}no{{/f}}yes", R"~({"f": false})~", "{}", false},
    {"true section", "{{#t}}yes{{/t}}", R"~({"t": true})~", "{}", false},
    {"empty string section", "{{#s}}x{{/s}}.", R"~({"s": ""})~", "{}", false},
    {"object section", "{{#p}}{{name}} is {{age}}{{/p}}", R"~({"p": {"name": "Ann", "age": 30}})~", "{}", false},
    {"inverted empty list", "{{^empty}}none{{/empty}}", R"~({"empty": []})~", "{}", false},
    {"inverted missing", "{{^missing}}x{{/missing}}", "{}", "{}", false},
    {"inverted full list", "{{^list}}x{{/list}}.", R"~({"list": [1]})~", "{}", false},
    {"implicit iterator", "{{#strs}}[{{.}}]{{/strs}}", R"~({"strs": ["a", "b"]})~", "{}", false},
    {"dotted names", "{{a.b.c}}/{{#a.b}}{{c}}{{/a.b}}", R"~({"a": {"b": {"c": "deep"}}})~", "{}", false},
    {"parent lookup", "{{#outer}}{{#inner}}{{x}}-{{y}};{{/inner}}{{/outer}}",
     R"~({"outer": {"x": "X", "inner": [{"y": 1}, {"y": 2}]}})~", "{}", false},
    {"comment", "a{{! not shown }}b", "{}", "{}", false},
    {"set delimiter", "{{=<% %>=}}<% name %>|<%={{ }}=%>{{name}}", R"~({"name": "n"})~", "{}", false},
    {"standalone lines", "list:\n{{#list}}\n- {{n}}\n{{/list}}\nend\n", R"~({"list": [{"n": 1}, {"n": 2}]})~", "{}",
     false},
    {"partial", "Hi {{>p}}!", R"~({"name": "Bo"})~", R"~({"p": "<{{name}}>"})~", false},
    {"partial in section", "{{#list}}{{>item}}{{/list}}", R"~({"list": [{"n": "a"}, {"n": "b"}]})~",
     R"~({"item": "({{n}})"})~", false},
    {"recursive partial", "{{>node}}",
     R"~({"name": "root", "kids": [{"name": "a", "kids": []}, {"name": "b", "kids": [{"name": "c", "kids": []}]}]})~",
     R"~({"node": "{{name}}[{{#kids}}{{>node}}{{/kids}}]"})~", false},
    {"missing partial", "a{{>nope}}b", "{}", "{}", false},
    {"escaped in partial", "{{>p}}", R"~({"v": "<&>"})~", R"~({"p": "{{v}}|{{{v}}}"})~", true},
};

// The fixture supplies Dir() and WriteFile(), which place cases.json in a temporary directory.
class RenderMustacheJs : public testing_support::TempDirTest {};

TEST_F(RenderMustacheJs, AgreesWithTheReferenceImplementation)
{
    // The test needs the reference package and Node.js at the paths these macros name; if either
    // is absent, it stops here with a hint.
    ASSERT_TRUE(std::filesystem::exists(QOR_TEST_MUSTACHE_JS))
        << QOR_TEST_MUSTACHE_JS << " is missing: scripts/setup.sh installs the npm package mustache";
    ASSERT_TRUE(std::filesystem::exists(QOR_TEST_NODE)) << "Node.js is missing";

    // Builds one {template, data, partials} object per case, in table order, so the script's
    // answers line up with Cases by index.
    json cases = json::array();
    for (auto const& c : Cases)
        cases.push_back({{"template", c.text}, {"data", json::parse(c.data)}, {"partials", json::parse(c.partials)}});
    WriteFile("cases.json", cases.dump());

    // Each argument is wrapped in single quotes so that paths containing blanks reach the script
    // as single words.
    std::string const command = std::string("'") + QOR_TEST_NODE + "' '" + QOR_TEST_RENDER_SCRIPT + "' '" +
        QOR_TEST_MUSTACHE_JS + "' '" + (Dir() / "cases.json").string() + "'";
    // The pclose deleter closes the pipe even when a later ASSERT returns early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_TRUE(pipe);
    std::string output;
    char block[4096];
    // Collects the script's standard output in 4096-byte blocks until fread returns 0.
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe.get())) != 0;)
        output.append(block, n);
    // release() hands the pipe over so it is closed only once, here, where its exit status is
    // checked; on a nonzero status the output is shown.
    ASSERT_EQ(::pclose(pipe.release()), 0) << output;
    json const results = json::parse(output);
    // The script must return exactly one result per case.
    ASSERT_EQ(results.size(), std::size(Cases));

    for (std::size_t i = 0; i < std::size(Cases); ++i) {
        Case const& c = Cases[i];
        SCOPED_TRACE(c.name);
        // The partials JSON object becomes the name-to-text map that Render takes.
        std::map<std::string, std::string> partials;
        json const partialTexts = json::parse(c.partials);
        for (auto const& [name, text] : partialTexts.items())
            partials.emplace(name, text.get<std::string>());
        std::string const rendered = qor::templating::Render(c.text, ToNode(json::parse(c.data)), partials);

        // The script renders each case twice: with the reference's HTML escaping ("escaped") and
        // without it ("raw"). Render must always equal raw. It must also equal escaped, except in
        // cases marked differsByEscaping, where it must differ to prove the case really exercises
        // escaping.
        auto const escaped = results[i].at("escaped").get<std::string>();
        auto const raw = results[i].at("raw").get<std::string>();
        EXPECT_EQ(rendered, raw);
        if (c.differsByEscaping)
            EXPECT_NE(rendered, escaped) << "the case should show the difference";
        else
            EXPECT_EQ(rendered, escaped);
    }
}

} // namespace
