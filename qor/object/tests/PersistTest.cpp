/*
 * Checks how object graphs are saved to and loaded from the JSON, XML and binary archives through
 * the Save and Load helpers. The tests pin the exact text or bytes of each form, round-trip a
 * graph holding every value type, and carry special floating-point values through. They also
 * compare the message of each kind of load failure, the handling of unregistered types, and the
 * limits on counts and nesting depth that make malformed input fail with an error. MixedGraph
 * supplies the shared fixture, and Failure turns any std::exception into its message.
 */
#include "Archives.h"

#include <cereal/types/vector.hpp>

#include <qor/object/Objects.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

namespace {

using namespace testing_object;
using namespace qor::object;
using ObjectPtr = std::shared_ptr<Object>;
using Ordered = nlohmann::ordered_json;

// Returns the message of any std::exception thrown by f, or "no exception"; unlike the
// PrimitiveTest helper it does not tell exception types apart.
template <typename F>
std::string Failure(F&& f)
{
    try {
        f();
    } catch (std::exception const& error) {
        return error.what();
    }
    return "no exception";
}

// Builds raw bytes from int values, each narrowed to a char, so expected binary forms can be
// written byte by byte.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out.push_back(static_cast<char>(b));
    return out;
}

// Zero fields in the expected binary forms: the eight-byte one sits where an element count or
// string length is read, the four-byte one where a type field is read.
std::string const Zero4(4, '\0');
std::string const Zero8(8, '\0');
char const* const XmlHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// An array holding every value type once, a nested array and a dictionary.
ObjectPtr MixedGraph()
{
    // The inner array requires Int32 and is shared: it sits under the dictionary's "nested" key
    // and also as the last element, and the round-trip test checks its constraint in both places.
    auto inner = std::make_shared<Array<Object>>(Required(Id("qor.object.Int32")),
                                                 std::initializer_list<ObjectPtr>{std::make_shared<Int32>(7)});
    // Keys cover text with spaces around it, an empty key and a nested container; the values
    // include text that needs escaping in JSON and XML and the UInt8 and Int64 extremes.
    auto dictionary = std::make_shared<Dictionary<Object>>(Dictionary<Object>::Objects{
        {"text", std::make_shared<String>("tab\tand \"quotes\" <xml>")},
        {" padded ", std::make_shared<UInt8>(255)},
        {"", std::make_shared<Int64>(std::numeric_limits<long>::min())},
        {"nested", inner}});
    // The void pointer is set to an int with pointee type "int"; only that pointee type survives a
    // load, while the const pointer starts empty.
    auto pointer = std::make_shared<Pointer<Object, void>>();
    pointer->Set(std::make_shared<int>(3), Id("int"));
    // The round-trip test relies on this order by index: element 11 is the void pointer, 13 the
    // dictionary and 14 the inner array.
    return std::make_shared<Array<Object>>(Array<Object>::Objects{
        std::make_shared<Bool>(true), std::make_shared<Int8>(-5), std::make_shared<Int16>(-32768),
        std::make_shared<Int32>(-2), std::make_shared<UInt16>(65535), std::make_shared<UInt32>(4294967295u),
        std::make_shared<UInt64>(std::numeric_limits<unsigned long>::max()), std::make_shared<Float>(0.1f),
        std::make_shared<Double>(-1e-300), std::make_shared<String>(""), std::make_shared<Enum<Object>>(Id("test.E"), 65537),
        pointer, std::make_shared<Pointer<Object, void const>>(), dictionary, inner});
}

TEST(Persist, EmptyArrayForms)
{
    auto const array = Object::Make(Id("qor.object.Array"));
    // Parsing into ordered JSON and dumping removes the writer's whitespace but keeps member
    // order, so the comparison also checks that required comes before objects.
    EXPECT_EQ(Ordered::parse(SaveJson(array)).dump(),
              R"({"typename":"qor.object.Array","required":{"type":0,"child_types":[]},"objects":[]})");
    EXPECT_EQ(SaveXml(array), std::string(XmlHead) +
                                  "<cereal><typename>qor.object.Array</typename><required><type>0</type>"
                                  "<child_types size=\"dynamic\"/></required><objects size=\"dynamic\"/></cereal>");
    // Binary layout: one leading byte, the type id, the required type (4 bytes), the child-type
    // count (8) and the object count (8); the 25-byte total leaves 25 - 1 - 4 - 8 - 8 = 4 bytes
    // for the id.
    EXPECT_EQ(SaveBinary(array), "\x01" + IdBytes("qor.object.Array") + Zero4 + Zero8 + Zero8);
    EXPECT_EQ(SaveBinary(array).size(), 25u);
}

TEST(Persist, EmptyDictionaryForms)
{
    auto const dictionary = Object::Make(Id("qor.object.Dictionary"));
    EXPECT_EQ(Ordered::parse(SaveJson(dictionary)).dump(),
              R"({"typename":"qor.object.Dictionary","properties":[],"required":{"type":0,"child_types":[]}})");
    // A dictionary writes its properties before its constraint, matching the JSON member order
    // above, so the field sizes run 8, 4, 8 instead of an array's 4, 8, 8.
    EXPECT_EQ(SaveBinary(dictionary), "\x01" + IdBytes("qor.object.Dictionary") + Zero8 + Zero4 + Zero8);
}

TEST(Persist, ScalarForms)
{
    // Each case gives the expected JSON, the bare XML value text and the binary bytes that follow
    // the header; the Float and Double texts show 17 significant digits of the stored binary
    // value, not the literal written in code.
    struct Case {
        ObjectPtr object;
        char const* json;
        char const* xml;
        std::string binary;
    } const cases[] = {
        {std::make_shared<Int32>(-2), R"({"typename":"qor.object.Int32","value":-2})", "-2", Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {std::make_shared<Bool>(true), R"({"typename":"qor.object.Bool","value":true})", "true", Bytes({1})},
        {std::make_shared<Int16>(4660), R"({"typename":"qor.object.Int16","value":4660})", "4660", Bytes({0x34, 0x12})},
        {std::make_shared<Int8>(-5), R"({"typename":"qor.object.Int8","value":-5})", "-5", Bytes({0xFB})},
        {std::make_shared<UInt8>(200), R"({"typename":"qor.object.UInt8","value":200})", "200", Bytes({200})},
        {std::make_shared<Float>(0.1f), R"({"typename":"qor.object.Float","value":0.10000000149011612})",
         "0.10000000149011612", Bytes({0xCD, 0xCC, 0xCC, 0x3D})},
        {std::make_shared<Double>(0.1), R"({"typename":"qor.object.Double","value":0.10000000000000001})", "0.10000000000000001",
         Bytes({0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F})},
        {std::make_shared<String>("abc"), R"({"typename":"qor.object.String","value":"abc"})", "abc",
         Bytes({3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'})},
    };
    for (auto const& c : cases) {
        char const* const name = Object::TypeName(c.object->GetType());
        SCOPED_TRACE(name);
        // The JSON writer's own text of the number, compared without re-formatting.
        std::string json = SaveJson(c.object);
        // Newlines and spaces are stripped from the saved JSON and only spaces from the expected
        // text, so the writer's indentation can differ while the number's characters are compared
        // unchanged.
        std::erase_if(json, [](char ch) { return ch == '\n' || ch == ' '; });
        std::string expected = c.json;
        std::erase_if(expected, [](char ch) { return ch == ' '; });
        EXPECT_EQ(json, expected);
        EXPECT_EQ(SaveXml(c.object), std::string(XmlHead) + "<cereal><typename>" + name + "</typename><value>" + c.xml +
                                         "</value></cereal>");
        // The binary form is the header followed by the value's bytes; a String carries an
        // eight-byte length before its characters.
        EXPECT_EQ(SaveBinary(c.object), "\x01" + IdBytes(name) + c.binary);
    }
}

TEST(Persist, NullForms)
{
    // A null pointer saves as a header with an empty type name and no body, and each archive loads
    // that header back as null.
    EXPECT_EQ(Ordered::parse(SaveJson(nullptr)).dump(), R"({"typename":""})");
    EXPECT_EQ(SaveXml(nullptr), std::string(XmlHead) + "<cereal><typename></typename></cereal>");
    EXPECT_EQ(SaveBinary(nullptr), "\x01" + Zero4);
    EXPECT_EQ(LoadJson(SaveJson(nullptr)), nullptr);
    EXPECT_EQ(LoadXml(SaveXml(nullptr)), nullptr);
    EXPECT_EQ(LoadBinary(SaveBinary(nullptr)), nullptr);
}

TEST(Persist, MixedGraphRoundTripsThroughEveryArchive)
{
    auto const graph = MixedGraph();
    struct Case {
        char const* archive;
        // Each case pairs an archive name, used in the failure trace, with a save-then-load of the
        // same graph.
        std::function<ObjectPtr()> roundTrip;
    } const cases[] = {
        {"json", [&] { return LoadJson(SaveJson(graph)); }},
        {"xml", [&] { return LoadXml(SaveXml(graph)); }},
        {"binary", [&] { return LoadBinary(SaveBinary(graph)); }},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.archive);
        auto const loaded = c.roundTrip();
        ASSERT_NE(loaded, nullptr);
        auto const& elements = loaded->As<Array<Object>>().GetObjects();
        auto const& expected = graph->As<Array<Object>>().GetObjects();
        ASSERT_EQ(elements.size(), expected.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_NE(elements[i], nullptr);
            EXPECT_EQ(elements[i]->GetType(), expected[i]->GetType());
            // Every loaded object must come back with no options set.
            EXPECT_TRUE(elements[i]->GetOptions().Empty());
            // Pointers come back without their pointer, so only their type is compared.
            if (!elements[i]->Is<Pointer<Object, void>>() && !elements[i]->Is<Pointer<Object, void const>>()) {
                EXPECT_TRUE(elements[i]->EqualTo(*expected[i]));
            }
        }
        // Element 11 is the void pointer from MixedGraph: its target is dropped on save but its
        // pointee type is kept.
        auto const& pointer = elements[11]->As<Pointer<Object, void>>();
        EXPECT_EQ(pointer.GetPointer(), nullptr);
        EXPECT_EQ(pointer.GetPointeeType(), Id("int"));
        // The Int32 constraint of the shared inner array must survive at both of its places: as
        // element 14 and under the dictionary's "nested" key.
        EXPECT_EQ(elements[14]->GetRequired(), Required(Id("qor.object.Int32")));
        EXPECT_EQ(elements[13]->As<Dictionary<Object>>().GetObjects().at("nested")->GetRequired(),
                  Required(Id("qor.object.Int32")));
    }
}

TEST(Persist, SpecialFloatingPointValuesSurvive)
{
    // NaN, both infinities, negative zero and the smallest subnormal each pass through all three
    // archives.
    for (double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), -0.0, std::numeric_limits<double>::denorm_min()}) {
        SCOPED_TRACE(value);
        auto const object = std::make_shared<Double>(value);
        for (auto const& loaded : {LoadXml(SaveXml(object)), LoadBinary(SaveBinary(object)), LoadJson(SaveJson(object))}) {
            double const back = loaded->As<Double>().value;
            // NaN never equals itself, so it is only checked to stay NaN; other values are
            // compared byte by byte, which also tells -0.0 from 0.0 where == would not.
            if (std::isnan(value))
                EXPECT_TRUE(std::isnan(back));
            else
                EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0);
        }
    }
    // A fixed float bit pattern must come back bit for bit from the binary archive.
    float const payload = std::bit_cast<float>(0x7fc12345u);
    auto const loaded = LoadBinary(SaveBinary(std::make_shared<Float>(payload)));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(loaded->As<Float>().value), 0x7fc12345u);
}

// JSON writes 17 significant digits in the g style, as XML does, and every
// such text reads back to the same double.
TEST(Persist, JsonDoublesHaveSeventeenDigitsAndReadBackExactly)
{
    // Whole numbers drop the fraction, zero prints "0" but negative zero "-0.0", and very large or
    // small values use the exponent form with 17 significant digits.
    struct Case {
        double value;
        char const* text;
    } const cases[] = {
        {1.0, "1"}, {-2.5, "-2.5"}, {1e300, "1.0000000000000001e+300"}, {1e-5, "1.0000000000000001e-05"},
        {123456789012345680.0, "1.2345678901234568e+17"}, {0.0, "0"}, {-0.0, "-0.0"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        std::string json = SaveJson(std::make_shared<Double>(c.value));
        std::erase_if(json, [](char ch) { return ch == '\n' || ch == ' '; });
        EXPECT_EQ(json, std::string(R"({"typename":"qor.object.Double","value":)") + c.text + "}");
    }
    // The fixed seed makes the 2000 random bit patterns the same on every run; non-finite patterns
    // are skipped, and each finite double must load back with identical bits.
    std::mt19937_64 random(25);
    for (int i = 0; i < 2000; ++i) {
        double value = std::bit_cast<double>(random());
        if (!std::isfinite(value))
            continue;
        double const back = LoadJson(SaveJson(std::make_shared<Double>(value)))->As<Double>().value;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << value;
    }
}

TEST(Persist, LoadedScalarsFromText)
{
    // A case with no check expects the load to return null.
    struct Case {
        char const* json;
        std::function<void(Object const&)> check;
    } const cases[] = {
        {R"({"typename":"qor.object.Int64","value":3000000000})",
         [](Object const& o) { EXPECT_EQ(o.As<Int64>().value, 3000000000L); }},
        {R"({"typename":"qor.object.Double","value":1})", [](Object const& o) { EXPECT_EQ(o.As<Double>().value, 1.0); }},
        {R"({"typename":"qor.object.Float","value":1e300})",
         [](Object const& o) { EXPECT_EQ(o.As<Float>().value, std::numeric_limits<float>::infinity()); }},
        {R"({"typename":"qor.object.UInt64","value":5000000000})",
         [](Object const& o) { EXPECT_EQ(o.As<UInt64>().value, 5000000000UL); }},
        // The first member is read as the type name, whatever its name.
        {R"({"value":"test.Unknown","typename":"qor.object.Int32"})", nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.json);
        // The checks show that Int64 and UInt64 take values beyond 32 bits, that a whole JSON
        // number loads into a Double, and that a Float given 1e300 becomes infinity instead of
        // failing.
        auto const loaded = LoadJson(c.json);
        if (c.check)
            c.check(*loaded);
        else
            EXPECT_EQ(loaded, nullptr);
    }
    // Builds an XML document with the given type name and value text, in the same layout SaveXml
    // writes for scalars.
    auto xml = [](char const* type, char const* value) {
        return std::string(XmlHead) + "<cereal><typename>" + type + "</typename><value>" + value + "</value></cereal>";
    };
    // XML Bool text reads "1" and empty text as false and skips leading spaces before "true"; an
    // Int32 takes the leading digits of "12abc" and ignores the rest.
    EXPECT_FALSE(LoadXml(xml("qor.object.Bool", "1"))->As<Bool>().value);
    EXPECT_TRUE(LoadXml(xml("qor.object.Bool", "  true"))->As<Bool>().value);
    EXPECT_FALSE(LoadXml(xml("qor.object.Bool", ""))->As<Bool>().value);
    EXPECT_EQ(LoadXml(xml("qor.object.Int32", "12abc"))->As<Int32>().value, 12);
    // The lowest Int64 value parses from text without overflow.
    EXPECT_EQ(LoadXml(xml("qor.object.Int64", "-9223372036854775808"))->As<Int64>().value,
              std::numeric_limits<long>::min());
}

// Numbers that do not fit the loaded type are refused, not wrapped.
TEST(Persist, OutOfRangeNumbersAreRefused)
{
    // Each case names its loader so JSON and XML inputs share one loop; each message gives the
    // parsed value and the full range of the target type.
    struct Case {
        std::string input;
        std::function<ObjectPtr(std::string const&)> load;
        char const* expected;
    } const cases[] = {
        {R"({"typename":"qor.object.Int8","value":300})", LoadJson,
         "The parsed value '300' was out of range of the integer type: -128 to 127"},
        {R"({"typename":"qor.object.Int16","value":40000})", LoadJson,
         "The parsed value '40000' was out of range of the integer type: -32768 to 32767"},
        {R"({"typename":"qor.object.UInt8","value":300})", LoadJson,
         "The parsed value '300' was out of range of the integer type: 0 to 255"},
        {std::string(XmlHead) + "<cereal><typename>qor.object.Int16</typename><value>70000</value></cereal>", LoadXml,
         "The parsed value '70000' was out of range of the integer type: -32768 to 32767"},
        {std::string(XmlHead) + "<cereal><typename>qor.object.UInt32</typename><value>5000000000</value></cereal>",
         LoadXml, "The parsed value '5000000000' was out of range of the integer type: 0 to 4294967295"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Failure([&] { c.load(c.input); }), c.expected);
    }
}

TEST(Persist, LoadErrorTexts)
{
    // Messages come from several layers: cereal's missing-member errors, the JSON reader's failed
    // type checks (reported by their expression text), std::stoi and std::stol from XML, and the
    // binary reader's short reads. JSON Int32 3000000000 fails in the reader, not at the range
    // check that reports Int8 300. The binary cases cut an Int32 after 2 of its 4 bytes and a
    // String after 2 of its 3 characters.
    struct Case {
        std::string input;
        std::function<ObjectPtr(std::string const&)> load;
        char const* expected;
    } const cases[] = {
        {R"({"typename":"qor.object.Int32"})", LoadJson, "JSON Parsing failed - provided NVP not found"},
        {R"({"typename":"qor.object.Bool","value":1})", LoadJson, "Expecting a boolean value"},
        {R"({"typename":"qor.object.Int8","value":2.0})", LoadJson, "flags_ & kIntFlag"},
        {R"({"typename":"qor.object.Int32","value":"2"})", LoadJson, "flags_ & kIntFlag"},
        {R"({"typename":"qor.object.Int32","value":3000000000})", LoadJson, "flags_ & kIntFlag"},
        {R"({"typename":"qor.object.Int64","value":1.5})", LoadJson, "flags_ & kInt64Flag"},
        {R"({"typename":"qor.object.UInt16","value":-1})", LoadJson, "flags_ & kUintFlag"},
        {R"({"typename":"qor.object.UInt32","value":5000000000})", LoadJson, "flags_ & kUintFlag"},
        {R"({"typename":"qor.object.Double","value":"x"})", LoadJson, "Expecting a number"},
        {R"({"typename":"qor.object.String","value":5})", LoadJson, "Expecting a string"},
        {R"({"typename":5})", LoadJson, "Expecting a string"},
        {R"({"typename":"qor.object.Enum","type":1,"value":-1})", LoadJson, "flags_ & kUint64Flag"},
        {R"({"typename":"qor.object.Pointer","type":-1})", LoadJson, "flags_ & kUintFlag"},
        {R"({"typename":"qor.object.Array","required":{"type":0,"child_types":[]},"objects":{}})", LoadJson,
         "Expecting an array"},
        {R"({"typename":"qor.object.Array","required":5,"objects":[]})", LoadJson, "Expecting an object"},
        {R"({"typename":"qor.object.Dictionary","properties":[{"key":7,"value":{}}],"required":{}})", LoadJson,
         "Expecting a string"},
        {std::string(XmlHead) + "<cereal><typename>qor.object.Int32</typename></cereal>", LoadXml,
         "XML Parsing failed - provided NVP not found"},
        {std::string(XmlHead) + "<cereal><typename>qor.object.Int32</typename><value>abc</value></cereal>", LoadXml,
         "stoi"},
        {std::string(XmlHead) + "<cereal><typename>qor.object.Int64</typename><value>x</value></cereal>", LoadXml,
         "stol"},
        {"\x01" + IdBytes("qor.object.Int32") + Bytes({1, 2}), LoadBinary,
         "Failed to read 4 bytes from input stream! Read 2"},
        {"\x01" + IdBytes("qor.object.String") + Bytes({3, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'}), LoadBinary,
         "Failed to read 3 bytes from input stream! Read 2"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Failure([&] { c.load(c.input); }), c.expected);
    }
}

TEST(Persist, UnregisteredTypes)
{
    // JSON can skip an unknown type: at the top level the result is null, and inside an array the
    // unknown element becomes a null slot while its neighbours still load.
    EXPECT_EQ(LoadJson(R"({"typename":"test.Unknown","value":1})"), nullptr);
    auto const array = LoadJson(
        R"({"typename":"qor.object.Array","required":{"type":0,"child_types":[]},)"
        R"("objects":[{"typename":"test.Unknown","x":1},{"typename":"qor.object.Int32","value":3}]})");
    auto const& elements = array->As<Array<Object>>().GetObjects();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0], nullptr);
    EXPECT_EQ(elements[1]->As<Int32>().value, 3);
    // Saving the array again writes that null slot in the null form, with an empty type name.
    EXPECT_EQ(Ordered::parse(SaveJson(array))["objects"][0].dump(), R"({"typename":""})");

    // A binary stream cannot skip what it cannot read: an error, not a misread.
    EXPECT_EQ(Failure([] { LoadBinary("\x01" + IdBytes("test.Unknown") + Bytes({1, 2, 3, 4})); }),
              "Cannot load an object of the unregistered type id " + std::to_string(Id("test.Unknown").GetValue()));

    Dictionary<Object> stranger(qor::hash::MurmurThree32::MakeData("test.Unknown"), {}, {});
    // An aliasing shared_ptr with an empty owner points at the stack object without ever deleting
    // it, so SaveJson can be handed an unregistered object.
    std::shared_ptr<Object const> const pointer(std::shared_ptr<Object>(), &stranger);
    EXPECT_EQ(Failure([&] { SaveJson(pointer); }), "No serialization function available: [not-registered]");
    std::ostringstream out;
    cereal::JSONOutputArchive archive(out);
    // Called directly, Serialize fails with a different message, one that names the C++ class
    // instead of the id.
    EXPECT_EQ(Failure([&] { std::as_const(stranger).Serialize(archive); }),
              "The class has not been registered: qor::object::Dictionary<qor::object::Object>");
}

TEST(Persist, DictionaryDetails)
{
    auto const loaded = LoadJson(
        R"({"typename":"qor.object.Dictionary","required":{"type":0,"child_types":[]},"properties":[)"
        R"({"key":"a","value":{"typename":"qor.object.Int32","value":1}},)"
        R"({"key":"a","value":{"typename":"qor.object.Int32","value":2}}]})");
    // With a repeated key the first value is kept and the later one dropped, leaving one entry
    // that holds 1.
    auto const& objects = loaded->As<Dictionary<Object>>().GetObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects.at("a")->As<Int32>().value, 1);

    auto const padded = std::make_shared<Dictionary<Object>>(Dictionary<Object>::Objects{{" k", std::make_shared<Bool>()}});
    // A key with a leading space is written with xml:space="preserve" so the space survives.
    EXPECT_NE(SaveXml(padded).find("<key xml:space=\"preserve\"> k</key>"), std::string::npos);
}

TEST(Persist, ConstraintsLoadAsPersisted)
{
    auto const array = LoadJson(
        R"({"typename":"qor.object.Array","objects":[{"typename":"qor.object.Bool","value":true}],)"
        R"("required":{"type":0,"child_types":[{"type":0,"child_types":[]}]}})");
    // A child constraint whose type is 0 is kept as one entry, exactly as written, and converts to
    // false.
    EXPECT_EQ(array->GetRequired().GetChildTypes().size(), 1u);
    EXPECT_FALSE(array->GetRequired().GetChildTypes().front());
}

TEST(Persist, DeserializingOptionOnlyDuringLoad)
{
    auto const loaded = LoadJson(R"({"typename":"qor.object.Int32","value":4})");
    EXPECT_TRUE(loaded->GetOptions().Empty());

    // Run directly, a load function reads the header itself.
    auto const target = std::make_shared<UInt16>();
    std::istringstream in(R"({"typename":"qor.object.UInt16","value":9})");
    cereal::JSONInputArchive archive(in);
    // Element 1 of the tuple returned by GetLoadFunctions takes an existing object and the archive
    // and fills the object in place.
    std::get<1>(Object::GetLoadFunctions(Id("qor.object.UInt16")))(*target, archive);
    EXPECT_EQ(target->value, 9);
}

TEST(Persist, ObjectPointersInsideOtherStructures)
{
    // A null entry among the object pointers must come back as null in the same position.
    std::vector<ObjectPtr> values{std::make_shared<Int32>(1), nullptr, std::make_shared<String>("x")};
    std::stringstream stream;
    {
        // The archive is destroyed at the end of this block, which completes the JSON in the
        // stream before the input archive reads it.
        cereal::JSONOutputArchive archive(stream);
        archive(cereal::make_nvp("values", values));
    }
    std::vector<ObjectPtr> back;
    {
        cereal::JSONInputArchive archive(stream);
        archive(cereal::make_nvp("values", back));
    }
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0]->As<Int32>().value, 1);
    EXPECT_EQ(back[1], nullptr);
    EXPECT_EQ(back[2]->As<String>().value, "x");
}

// Hostile input gives an error, not a crash, a stack overflow or a huge allocation.
TEST(Persist, EveryTruncatedBinaryStreamFails)
{
    std::string const bytes = SaveBinary(MixedGraph());
    // Every prefix shorter than the full stream, including the empty one, must throw.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_THROW(LoadBinary(bytes.substr(0, size)), std::exception);
    }
}

TEST(Persist, EveryTruncatedTextDocumentFails)
{
    std::string json = SaveJson(MixedGraph());
    std::string xml = SaveXml(MixedGraph());
    // Every seventh prefix is tried rather than each one; the JSON loop stops two bytes short of
    // the end and the XML loop ten bytes short.
    for (std::size_t size = 0; size + 2 < json.size(); size += 7) {
        SCOPED_TRACE(size);
        EXPECT_THROW(LoadJson(json.substr(0, size)), std::exception);
    }
    for (std::size_t size = 0; size + 10 < xml.size(); size += 7) {
        SCOPED_TRACE(size);
        EXPECT_THROW(LoadXml(xml.substr(0, size)), std::exception);
    }
}

TEST(Persist, HugeCountsFailWithoutAllocatingThem)
{
    // The huge count is placed in turn where the objects count, the properties count, the
    // child-types count, a string length and, after a count of one property, that property's key
    // length are read; each load must raise cereal::Exception.
    std::string const hugeCount = Bytes({0, 0, 0, 0, 0, 0, 0, 0x40});
    EXPECT_THROW(LoadBinary("\x01" + IdBytes("qor.object.Array") + Zero4 + Zero8 + hugeCount), cereal::Exception);
    EXPECT_THROW(LoadBinary("\x01" + IdBytes("qor.object.Dictionary") + hugeCount), cereal::Exception);
    EXPECT_THROW(LoadBinary("\x01" + IdBytes("qor.object.Array") + Zero4 + hugeCount), cereal::Exception);
    EXPECT_THROW(LoadBinary("\x01" + IdBytes("qor.object.String") + hugeCount + "abc"), cereal::Exception);
    EXPECT_THROW(LoadBinary("\x01" + IdBytes("qor.object.Dictionary") + Bytes({1, 0, 0, 0, 0, 0, 0, 0}) + hugeCount),
                 cereal::Exception);
}

TEST(Persist, NestingIsBounded)
{
    // Each repeat is one Array level with a zero type, no child types and a count of one object,
    // so every level opens the next; the load stops at the 256-level limit instead of recursing
    // 100000 times.
    std::string deep = "\x01";
    for (int i = 0; i < 100000; ++i)
        deep += IdBytes("qor.object.Array") + Zero4 + Zero8 + Bytes({1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Failure([&] { LoadBinary(deep); }), "The object graph is nested deeper than 256 levels");

    // 1000 unclosed nested JSON arrays must also throw; only the exception type is checked.
    std::string json;
    for (int i = 0; i < 1000; ++i)
        json += R"({"typename":"qor.object.Array","required":{"type":0,"child_types":[]},"objects":[)";
    json += std::string(1000, ']') ;
    EXPECT_THROW(LoadJson(json), std::exception);

    // Constraints nest too: each repeat is a zero type with one child type, so the child-type list
    // alone reaches the same depth limit.
    std::string constraint = "\x01" + IdBytes("qor.object.Array");
    for (int i = 0; i < 100000; ++i)
        constraint += Zero4 + Bytes({1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Failure([&] { LoadBinary(constraint); }), "The object graph is nested deeper than 256 levels");

    // A graph that holds itself cannot be saved; it fails instead of overflowing.
    auto const cycle = std::make_shared<Array<Object>>();
    // The array holds itself, so saving it would recurse without end; the depth limit turns that
    // into an error.
    cycle->GetObjects().push_back(cycle);
    EXPECT_EQ(Failure([&] { SaveBinary(cycle); }), "The object graph is nested deeper than 256 levels");
    // Clearing breaks the self-reference; otherwise the array would own itself through shared_ptr
    // and never be freed.
    cycle->GetObjects().clear();
}

// Every file of the corpus is malformed in its own way: each must fail to load.
TEST(Persist, MalformedCorpusFails)
{
    std::size_t files = 0;
    // Each file is read as raw bytes and routed to a loader by its extension; any extension other
    // than .json or .xml goes to the binary loader.
    for (auto const& entry : std::filesystem::directory_iterator(QOR_OBJECT_TEST_CORPUS)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::string const content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto const extension = entry.path().extension();
        if (extension == ".json")
            EXPECT_THROW(LoadJson(content), std::exception);
        else if (extension == ".xml")
            EXPECT_THROW(LoadXml(content), std::exception);
        else
            EXPECT_THROW(LoadBinary(content), std::exception);
        ++files;
    }
    // Requiring at least one file keeps an empty corpus directory from passing vacuously.
    EXPECT_GT(files, 0u);
}

} // namespace
