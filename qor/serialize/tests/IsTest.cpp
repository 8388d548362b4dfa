/*
 * Tests the Is tags. It checks the fields of one- and two-name tags, and the JSON that
 * JSONOutputArchive writes for them, where a dotted name becomes one nested object per part ending
 * in true.
 */
#include <qor/serialize/Is.h>
#include <qor/serialize/JsonArchive.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>

namespace {

TEST(Is, OneNameTagPointsAtTheNameAndTrue)
{
    std::string const name = "qor.object.Int32";
    cereal::IsTag const tag = cereal::Is(name);
    EXPECT_STREQ(tag.name, "is");
    // Comparing the pointers shows the tag keeps the string's own characters rather than a copy,
    // so the string must outlive the tag.
    EXPECT_EQ(tag.value.GetName(), name.c_str());
    EXPECT_TRUE(tag.value.GetValue());
}

TEST(Is, TwoNameTagNestsTheValueUnderTheName)
{
    cereal::IsValueTag const tag = cereal::Is("typename", "qor.object.Int32");
    EXPECT_STREQ(tag.name, "is");
    EXPECT_STREQ(tag.value.GetName(), "typename");
    EXPECT_STREQ(tag.value.GetValue().GetName(), "qor.object.Int32");
    EXPECT_TRUE(tag.value.GetValue().GetValue());
}

// Saved to a text archive, a tag is nested flags ending in true, one level
// per part of the dotted name.
TEST(Is, SavesAsNestedFlags)
{
    std::ostringstream out;
    {
        cereal::JSONOutputArchive archive(out);
        archive(cereal::Is("plain"));
        archive(cereal::make_nvp("two", 2));
    }
    // Parsed JSON is compared, so whitespace and layout don't matter.
    EXPECT_EQ(nlohmann::json::parse(out.str()), nlohmann::json::parse(R"({"is": {"plain": true}, "two": 2})"));

    std::ostringstream nested;
    {
        cereal::JSONOutputArchive archive(nested);
        archive(cereal::Is(std::string("typename"), std::string("qor.object.Int32")));
    }
    EXPECT_EQ(nlohmann::json::parse(nested.str()),
              nlohmann::json::parse(R"({"is": {"typename": {"qor": {"object": {"Int32": true}}}}})"));
}

TEST(Is, RecursiveWritesThroughItsSerializeMember)
{
    bool const flag = true;
    std::ostringstream out;
    {
        cereal::JSONOutputArchive archive(out);
        cereal::Recursive<bool const>("a.b", flag).Serialize(archive);
    }
    EXPECT_EQ(nlohmann::json::parse(out.str()), nlohmann::json::parse(R"({"a": {"b": true}})"));
}

} // namespace
