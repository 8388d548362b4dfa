#include <qor/serialize/JsonArchive.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// A million open arrays would exhaust any stack in a recursive parser; the
// archive's parser keeps its nesting on the heap, so the text is simply read
// (and, being unterminated, refused when a value is asked for).
TEST(JsonArchive, DeepInputDoesNotExhaustTheStack)
{
    std::string const deep(1'000'000, '[');
    std::istringstream in("{\"value\": " + deep);
    EXPECT_ANY_THROW({
        cereal::JSONInputArchive archive(in);
        int value = 0;
        archive(cereal::make_nvp("value", value));
    });

    std::string balanced = "{\"value\": ";
    balanced += std::string(100'000, '[') + std::string(100'000, ']') + "}";
    std::istringstream valid(balanced);
    cereal::JSONInputArchive archive(valid);
    int value = 0;
    EXPECT_ANY_THROW(archive(cereal::make_nvp("value", value)));
}

} // namespace
