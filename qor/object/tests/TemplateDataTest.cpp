/*
 * Checks the Data output archive, which writes an object tree into a mstch map for the template
 * engine. SaveData runs Save into a fresh map, and small helpers unwrap the variant nodes. A saved
 * object has a "typename" string, an "is.typename.<dotted parts>" chain ending in true, and keys
 * for its kind such as value, type, required, objects or properties. A null object becomes a map
 * holding only an empty typename. The last tests render a mustache section keyed on that chain and
 * check that an unregistered type throws before anything is written.
 */
#include <qor/templating/serialize/archive/output/Data.h>

#include <qor/object/Objects.h>
#include <qor/templating/Render.h>

#include "Archives.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace testing_object;
using namespace qor::object;
using qor::templating::serialize::archive::output::Data;
using ObjectPtr = std::shared_ptr<Object>;

// The object is passed as a pointer to const, as Save takes it, and the filled map is returned.
mstch::map SaveData(ObjectPtr const& object)
{
    mstch::map root;
    Data archive(root);
    qor::object::Save(archive, std::shared_ptr<Object const>(object));
    return root;
}

// boost::get throws boost::bad_get when the node holds another alternative, so a wrong node kind
// fails the test by exception.
std::string TextOf(mstch::node const& node) { return boost::get<std::string>(node); }
mstch::map const& MapOf(mstch::node const& node) { return boost::get<mstch::map>(node); }
mstch::array const& ArrayOf(mstch::node const& node) { return boost::get<mstch::array>(node); }

// The "is" chain of a dotted name ends in true.
bool HasTypeFlag(mstch::map const& map, std::string const& dotted)
{
    // The walk starts at is → typename and descends one map per dotted part. For
    // "qor.object.Int32" it reads is.typename.qor.object.Int32 as a bool. A missing part makes
    // at() throw std::out_of_range.
    mstch::node const* node = &MapOf(map.at("is")).at("typename");
    std::size_t start = 0;
    while (true) {
        auto const dot = dotted.find('.', start);
        // On the last part, dot is npos, so substr takes the rest of the string.
        auto const part = dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        node = &MapOf(*node).at(part);
        if (dot == std::string::npos)
            return boost::get<bool>(*node);
        start = dot + 1;
    }
}

TEST(TemplateData, ScalarValues)
{
    struct Case {
        ObjectPtr object;
        char const* text;
    } const cases[] = {
        {std::make_shared<Int8>(-5), "-5"},
        {std::make_shared<Double>(0.1), "0.1"},
        {std::make_shared<Float>(0.1f), "0.1"},
        {std::make_shared<UInt64>(std::numeric_limits<unsigned long>::max()), "18446744073709551615"},
        {std::make_shared<UInt8>(200), "200"},
        {std::make_shared<String>("a b"), "a b"},
    };
    for (auto const& c : cases) {
        // The registered name serves as both the expected typename and the flag path. Numbers are
        // saved as decimal text, and both 0.1 and 0.1f come out as "0.1".
        char const* const name = Object::TypeName(c.object->GetType());
        SCOPED_TRACE(name);
        auto const map = SaveData(c.object);
        EXPECT_EQ(TextOf(map.at("typename")), name);
        EXPECT_TRUE(HasTypeFlag(map, name));
        EXPECT_EQ(TextOf(map.at("value")), c.text);
    }
    // A Bool's value is a real bool node, not text.
    auto const flag = SaveData(std::make_shared<Bool>(false));
    EXPECT_FALSE(boost::get<bool>(flag.at("value")));
}

TEST(TemplateData, EnumPointerAndNull)
{
    // Default Enum and ConstPointer objects save their type ids as the text "0".
    auto const enumeration = SaveData(Object::Make(Id("qor.object.Enum")));
    EXPECT_EQ(TextOf(enumeration.at("type")), "0");
    EXPECT_EQ(TextOf(enumeration.at("value")), "0");

    auto const pointer = SaveData(Object::Make(Id("qor.object.ConstPointer")));
    EXPECT_EQ(TextOf(pointer.at("typename")), "qor.object.ConstPointer");
    EXPECT_TRUE(HasTypeFlag(pointer, "qor.object.ConstPointer"));
    EXPECT_EQ(TextOf(pointer.at("type")), "0");
    // Exactly three keys: typename, is and type.
    EXPECT_EQ(pointer.size(), 3u);

    // Null saves as a single empty typename, with no "is" chain.
    auto const null = SaveData(nullptr);
    ASSERT_EQ(null.size(), 1u);
    EXPECT_EQ(TextOf(null.at("typename")), "");
}

TEST(TemplateData, ContainersNest)
{
    auto const inner = std::make_shared<Array<Object>>();
    auto const array = std::make_shared<Array<Object>>(Array<Object>::Objects{std::make_shared<Int32>(42), inner});
    array->GetObjects().push_back(nullptr);
    // Elements are nested maps: Int32 42, an empty inner array, and the appended null, which saves
    // as the one-key map.
    auto const map = SaveData(array);
    EXPECT_TRUE(HasTypeFlag(map, "qor.object.Array"));
    auto const& required = MapOf(map.at("required"));
    // With no requirement set, required has type "0" and no child types.
    EXPECT_EQ(TextOf(required.at("type")), "0");
    EXPECT_TRUE(ArrayOf(required.at("child_types")).empty());
    auto const& objects = ArrayOf(map.at("objects"));
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(TextOf(MapOf(objects[0]).at("value")), "42");
    EXPECT_TRUE(HasTypeFlag(MapOf(objects[0]), "qor.object.Int32"));
    EXPECT_TRUE(ArrayOf(MapOf(objects[1]).at("objects")).empty());
    EXPECT_EQ(MapOf(objects[2]).size(), 1u);
    EXPECT_EQ(TextOf(MapOf(objects[2]).at("typename")), "");

    auto const dictionary = std::make_shared<Dictionary<Object>>(Dictionary<Object>::Objects{{"k", std::make_shared<Bool>(true)}});
    dictionary->SetRequired(Required(Id("qor.object.Bool")));
    auto const tree = SaveData(dictionary);
    // Dictionary entries appear as a "properties" array of key/value maps. The required type is
    // the decimal text of the Bool id.
    auto const& entry = MapOf(ArrayOf(tree.at("properties")).at(0));
    EXPECT_EQ(TextOf(entry.at("key")), "k");
    EXPECT_TRUE(boost::get<bool>(MapOf(entry.at("value")).at("value")));
    EXPECT_EQ(TextOf(MapOf(tree.at("required")).at("type")), std::to_string(Id("qor.object.Bool").GetValue()));

    auto const constrained = std::make_shared<Array<Object>>();
    // Nesting follows the Required tree: required.child_types[0] is Array, and its child_types[0]
    // has the Int32 id.
    constrained->SetRequired(Required({Required(Id("qor.object.Array"), {Required(Id("qor.object.Int32"))})}));
    auto const constrainedTree = SaveData(constrained);
    auto const& children = ArrayOf(MapOf(constrainedTree.at("required")).at("child_types"));
    ASSERT_EQ(children.size(), 1u);
    auto const& grandchildren = ArrayOf(MapOf(children[0]).at("child_types"));
    ASSERT_EQ(grandchildren.size(), 1u);
    EXPECT_EQ(TextOf(MapOf(grandchildren[0]).at("type")), std::to_string(Id("qor.object.Int32").GetValue()));
}

TEST(TemplateData, MustacheSectionsFollowTheTypeFlags)
{
    char const* const text = "{{#is.typename.qor.object.Dictionary}}dictionary{{/is.typename.qor.object.Dictionary}}";
    // The section renders only where the flag path exists and is true. An Array's map has no
    // Dictionary path, so the output is empty.
    EXPECT_EQ(qor::templating::Render(text, SaveData(Object::Make(Id("qor.object.Dictionary")))), "dictionary");
    EXPECT_EQ(qor::templating::Render(text, SaveData(Object::Make(Id("qor.object.Array")))), "");
}

TEST(TemplateData, UnregisteredObjectsFailBeforeWriting)
{
    auto const stranger = std::make_shared<Dictionary<Object>>(qor::hash::MurmurThree32::MakeData("test.Unknown"), Required(),
                                                               Dictionary<Object>::Objects());
    mstch::map root;
    Data archive(root);
    // The unregistered type throws std::runtime_error, and the root stays empty, so the check
    // comes before any key is written.
    EXPECT_THROW(qor::object::Save(archive, std::shared_ptr<Object const>(stranger)), std::runtime_error);
    EXPECT_TRUE(root.empty());
}

} // namespace
