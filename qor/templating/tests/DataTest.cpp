/*
 * Tests the Mustache data archive by driving it directly, through SetNextName, SaveValue,
 * StartNode, MakeArray and FinishNode, or through cereal, and comparing a compact dump of the
 * resulting tree. The direct tests pin down naming, number formatting, replacement of existing
 * entries, array conversion and the exceptions for misuse; the last tests save structures with
 * cereal and render one through a template.
 */
#include <qor/templating/serialize/archive/output/Data.h>

#include <qor/serialize/Is.h>
#include <qor/templating/Render.h>

#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qor::templating::serialize::archive::output::Data;

// A compact text of a tree: maps as {k:v,...}, arrays as [...], texts quoted,
// booleans bare; anything the archive never writes shows as "?".
std::string Dump(mstch::node const& node);

// Keys come out in the map's iteration order, which is why the expected strings list them
// alphabetically.
std::string Dump(mstch::map const& map)
{
    std::string out = "{";
    for (auto const& [key, value] : map)
        out += (out.size() > 1 ? "," : "") + key + ":" + Dump(value);
    return out + "}";
}

std::string Dump(mstch::node const& node)
{
    if (auto const* text = boost::get<std::string>(&node))
        return '"' + *text + '"';
    if (auto const* flag = boost::get<bool>(&node))
        return *flag ? "true" : "false";
    if (auto const* map = boost::get<mstch::map>(&node))
        return Dump(*map);
    if (auto const* array = boost::get<mstch::array>(&node)) {
        std::string out = "[";
        for (auto const& element : *array)
            out += (out.size() > 1 ? "," : "") + Dump(element);
        return out + "]";
    }
    if (boost::get<std::nullptr_t>(&node))
        return "null";
    return "?";
}

// A given name applies to one value only; an empty or null name falls back to the counter, which
// only generated names advance.
TEST(Data, NamesValuesExplicitlyOrByCounter)
{
    mstch::map root;
    Data archive(root);
    archive.SetNextName("a");
    archive.SaveValue(1);
    archive.SaveValue(2);
    archive.SetNextName("");
    archive.SaveValue(3);
    archive.SetNextName(nullptr);
    archive.SaveValue(4);
    EXPECT_EQ(Dump(root), R"({a:"1",value0:"2",value1:"3",value2:"4"})");
}

// Each StartNode pushes a level whose counter starts at zero, while the root's counter keeps
// going: value0, then value1 at the top.
TEST(Data, EveryNewLevelCountsFromValue0)
{
    mstch::map root;
    Data archive(root);
    archive.StartNode();
    archive.SaveValue(1);
    archive.FinishNode();
    archive.StartNode();
    archive.SaveValue(2);
    archive.SaveValue(3);
    archive.FinishNode();
    EXPECT_EQ(Dump(root), R"({value0:{value0:"1"},value1:{value0:"2",value1:"3"}})");
}

TEST(Data, StoresNumbersAsTextAndBooleansAsBooleans)
{
    // Each case saves one value under v into a fresh tree. Characters are widened to integers, so
    // 'A' stores 65; floats are widened to double, and the default six significant digits turn
    // 3.14159265 into 3.14159 and 123456789.0 into 1.23457e+08. Text is stored as it is.
    struct Case {
        char const* name;
        void (*save)(Data&);
        char const* stored;
    } const cases[] = {
        {"signed char", [](Data& a) { a.SaveValue(static_cast<signed char>(-5)); }, R"("-5")"},
        {"unsigned char", [](Data& a) { a.SaveValue(static_cast<unsigned char>(65)); }, R"("65")"},
        {"char", [](Data& a) { a.SaveValue('A'); }, R"("65")"},
        {"short", [](Data& a) { a.SaveValue(static_cast<short>(-32768)); }, R"("-32768")"},
        {"unsigned long", [](Data& a) { a.SaveValue(std::numeric_limits<unsigned long>::max()); },
         R"("18446744073709551615")"},
        {"long", [](Data& a) { a.SaveValue(std::numeric_limits<long>::min()); }, R"("-9223372036854775808")"},
        {"float 0.1", [](Data& a) { a.SaveValue(0.1f); }, R"("0.1")"},
        {"double 1e10", [](Data& a) { a.SaveValue(1e10); }, R"("1e+10")"},
        {"double pi", [](Data& a) { a.SaveValue(3.14159265); }, R"("3.14159")"},
        {"double large", [](Data& a) { a.SaveValue(123456789.0); }, R"("1.23457e+08")"},
        {"true", [](Data& a) { a.SaveValue(true); }, "true"},
        {"false", [](Data& a) { a.SaveValue(false); }, "false"},
        {"text", [](Data& a) { a.SaveValue(std::string("<b> & \"c\"")); }, R"("<b> & "c"")"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        mstch::map root;
        Data archive(root);
        archive.SetNextName("v");
        c.save(archive);
        // at throws when nothing was stored under v, so a missing value fails the case instead of
        // comparing an empty entry.
        EXPECT_EQ(Dump(root.at("v")), c.stored);
    }
}

// Pre-filled entries show what writes do to an existing tree: v turns from text to boolean, the
// map m is emptied in place, the text keep becomes an empty map, and untouched entries would
// remain.
TEST(Data, ReplacesAnEntryOfAnotherKindAndKeepsOtherEntries)
{
    mstch::map root{{"keep", std::string("old")}, {"v", std::string("text")}, {"m", mstch::map{{"x", true}}}};
    Data archive(root);
    archive.SetNextName("v");
    archive.SaveValue(true);
    archive.SetNextName("m");
    archive.StartNode();
    archive.FinishNode();
    archive.SetNextName("keep");
    archive.StartNode();
    archive.FinishNode();
    EXPECT_EQ(Dump(root), R"({keep:{},m:{},v:true})");
}

// The sequence cereal uses for a container: open a node, announce the size, then one map per
// element; the last FinishNode closes the array itself, because MakeArray replaced the map's
// level.
TEST(Data, MakeArrayTurnsTheNewNodeIntoAnArrayOfMaps)
{
    mstch::map root;
    Data archive(root);
    archive.SetNextName("list");
    archive.StartNode();
    archive.MakeArray(2);
    for (int i = 0; i < 2; ++i) {
        archive.StartNode();
        archive.SaveValue(i);
        archive.FinishNode();
    }
    archive.FinishNode();
    EXPECT_EQ(Dump(root), R"({list:[{value0:"0"},{value0:"1"}]})");
    EXPECT_THROW(archive.FinishNode(), std::logic_error) << "only the root level is left open";
}

// Values stored into an array never call GetNextName, so the pending name waits for the first
// value saved after the array closes.
TEST(Data, ValuesAppendedToAnArrayLeaveThePendingName)
{
    mstch::map root;
    Data archive(root);
    archive.SetNextName("numbers");
    archive.StartNode();
    archive.MakeArray(2);
    archive.SetNextName("after");
    archive.SaveValue(1);
    archive.SaveValue(2);
    archive.FinishNode();
    archive.SaveValue(3);
    EXPECT_EQ(Dump(root), R"({after:"3",numbers:["1","2"]})");
}

TEST(Data, EmptyArrays)
{
    {
        mstch::map root;
        Data archive(root);
        archive.SetNextName("empty");
        archive.StartNode();
        archive.MakeArray(0);
        archive.FinishNode();
        EXPECT_EQ(Dump(root), R"({empty:[]})");
    }
    {
        // A node started on an array announced empty goes to the enclosing map.
        mstch::map root;
        Data archive(root);
        archive.SetNextName("empty");
        archive.StartNode();
        archive.MakeArray(0);
        // StartNode pops the empty array's level and opens the node in root under the next
        // generated name, value0.
        archive.StartNode();
        archive.SaveValue(1);
        archive.FinishNode();
        EXPECT_EQ(Dump(root), R"({empty:[],value0:{value0:"1"}})");
    }
}

// Size 1, then size 3: the inner MakeArray appends a nested array as the first element; once it
// closes, 8 goes straight into the outer array, because sizes only matter for being zero or not.
TEST(Data, MakeArrayOnAnArrayNestsAnArray)
{
    mstch::map root;
    Data archive(root);
    archive.SetNextName("grid");
    archive.StartNode();
    archive.MakeArray(1);
    archive.MakeArray(3);
    archive.SaveValue(7);
    archive.FinishNode();
    archive.SaveValue(8);
    archive.FinishNode();
    EXPECT_EQ(Dump(root), R"({grid:[["7"],"8"]})");
}

// The name is consumed by 1, so the node opened next gets value0 and keeps that name when it
// becomes an array.
TEST(Data, MakeArrayConvertsANodeOpenedUnderAGeneratedName)
{
    mstch::map root;
    Data archive(root);
    archive.SetNextName("named");
    archive.SaveValue(1);
    archive.StartNode();
    archive.MakeArray(1);
    archive.SaveValue(2);
    archive.FinishNode();
    EXPECT_EQ(Dump(root), R"({named:"1",value0:["2"]})");
}

TEST(Data, ReportsMisuse)
{
    {
        mstch::map root;
        Data archive(root);
        try {
            archive.MakeArray(1);
            FAIL() << "no exception";
        } catch (std::runtime_error const& error) {
            EXPECT_STREQ(error.what(), "Cannot make top level node an array");
        }
        try {
            archive.FinishNode();
            FAIL() << "no exception";
        } catch (std::logic_error const& error) {
            EXPECT_STREQ(error.what(), "Calling FinishNode() without corresponding StartNode()");
        }
        // Both throws happen before anything is written.
        EXPECT_TRUE(root.empty());
    }
    {
        // A map element of an array cannot become an array; the map stays.
        mstch::map root;
        Data archive(root);
        archive.SetNextName("list");
        archive.StartNode();
        archive.MakeArray(1);
        archive.StartNode();
        try {
            archive.MakeArray(1);
            FAIL() << "no exception";
        } catch (std::logic_error const& error) {
            EXPECT_STREQ(error.what(), "Expected map node");
        }
        // MakeArray had already popped the map element's level before throwing, so one FinishNode
        // closes the array.
        archive.FinishNode();
        EXPECT_EQ(Dump(root), R"({list:[{}]})");
    }
    {
        // The caller changed the tree under an open level.
        mstch::map root;
        Data archive(root);
        archive.SetNextName("node");
        archive.StartNode();
        root["node"] = std::string("changed");
        // Store reads the open level's node as a map, and boost::get throws bad_get on the text,
        // so the caller's value stays.
        EXPECT_THROW(archive.SaveValue(1), boost::bad_get);
        EXPECT_EQ(Dump(root), R"({node:"changed"})");
    }
}

// Two named members, so each element becomes a map with name and count.
struct Item {
    std::string name;
    int count = 0;
    template <class Archive>
    void CEREAL_SERIALIZE_FUNCTION_NAME(Archive& archive)
    {
        archive(CEREAL_NVP(name), CEREAL_NVP(count));
    }
};

struct Empty {
    template <class Archive>
    void CEREAL_SERIALIZE_FUNCTION_NAME(Archive&)
    {
    }
};

// Covers text, a boolean, a floating point value, a vector of classes, an empty vector and a class
// that saves nothing.
struct Order {
    std::string id = "A-1";
    bool paid = true;
    double total = 12.5;
    std::vector<Item> items{{"pen", 2}, {"ink <blue>", 1}};
    std::vector<int> empty;
    Empty nothing;
    template <class Archive>
    void CEREAL_SERIALIZE_FUNCTION_NAME(Archive& archive)
    {
        archive(cereal::Is("typename", "shop.Order"), CEREAL_NVP(id), CEREAL_NVP(paid), CEREAL_NVP(total),
                CEREAL_NVP(items), CEREAL_NVP(empty), CEREAL_NVP(nothing));
    }
};

// What a user of the archive gets: cereal saves a structure into the tree,
// and a template renders it.
TEST(Data, CerealSavesStructuresThatRenderThroughTemplates)
{
    mstch::map root;
    {
        Data archive(root);
        // The pair names the top entry; Order, a class, opens a map under it, each vector's size
        // tag makes an array, and Empty opens and closes an empty map.
        archive(cereal::make_nvp("order", Order{}));
    }
    EXPECT_EQ(Dump(root), "{order:{empty:[],id:\"A-1\",is:{typename:{shop:{Order:true}}},"
                          "items:[{count:\"2\",name:\"pen\"},{count:\"1\",name:\"ink <blue>\"}],"
                          "nothing:{},paid:true,total:\"12.5\"}}");

    // ink <blue> is expected unescaped, the empty array makes the inverted section print none
    // empty, and total renders from its stored text 12.5.
    std::string const text = qor::templating::Render(
        "{{#order}}{{#is.typename.shop.Order}}Order {{id}}{{#paid}} (paid){{/paid}}: "
        "{{#items}}{{count}} x {{name}}; {{/items}}{{^empty}}none empty{{/empty}} = {{total}}{{/is.typename.shop.Order}}{{/order}}",
        root);
    EXPECT_EQ(text, "Order A-1 (paid): 2 x pen; 1 x ink <blue>; none empty = 12.5");
}

TEST(Data, UnnamedCerealValuesGetGeneratedNames)
{
    mstch::map root;
    {
        Data archive(root);
        // Unnamed values take generated names at the root; the 8-bit integers are saved as
        // numbers, -5 and 65, not as characters.
        archive(std::int8_t{-5}, std::uint8_t{65}, std::string("x"));
    }
    EXPECT_EQ(Dump(root), R"({value0:"-5",value1:"65",value2:"x"})");
}

} // namespace
