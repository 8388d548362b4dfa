/*
 * Checks how JSON parser failures become cereal::ParseError. ThrowJsonParseError turns a failed
 * check's text into a message from a fixed table, passes unknown texts through, and rewrites the
 * installed parser's member wording to the system's. ParseError is a std::runtime_error built from
 * either kind of text. The JSONInputArchive tests then read mistyped values, a cut-off document
 * and well-typed values, and expect the same texts end to end.
 */
#include <qor/serialize/ParseError.h>
#include <qor/serialize/JsonArchive.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>

namespace {

// The match is exact: a check with a trailing space, one with no table entry, or the empty text
// comes back unchanged as the message.
TEST(ThrowJsonParseError, GivesTheTableMessageOrTheCheckItself)
{
    struct Case {
        char const* check;
        char const* message;
    } const cases[] = {
        {"IsArray()", "Expecting an array"},
        {"IsNumber()", "Expecting a number"},
        {"IsObject()", "Expecting an object"},
        {"IsString()", "Expecting a string"},
        {"IsNull()", "Expecting a null value"},
        {"IsNull_()", "Expecting a null value"},
        {"IsBool()", "Expecting a boolean value"},
        {"IsBool_()", "Expecting a boolean value"},
        {"type == kStringType", "type == kStringType"},
        {"flags_ & kUintFlag", "flags_ & kUintFlag"},
        {"ret >= 1", "ret >= 1"},
        {"IsBool() ", "IsBool() "},
        {"", ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.check);
        try {
            cereal::archive::ThrowJsonParseError(c.check);
            // Reached only when nothing was thrown; an exception of another type leaves the catch
            // and fails the test as well.
            FAIL() << "no exception";
        } catch (cereal::ParseError const& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

// The installed parser names its flags through data_.f.flags and its null check through the
// archive's iterator stack; both are expected to read like the table's texts.
TEST(ThrowJsonParseError, BringsTheInstalledParsersWordingToTheSystemsTexts)
{
    struct Case {
        char const* check;
        char const* message;
    } const cases[] = {
        {"data_.f.flags & kIntFlag", "flags_ & kIntFlag"},
        {"data_.f.flags & kUintFlag", "flags_ & kUintFlag"},
        {"data_.f.flags & kInt64Flag", "flags_ & kInt64Flag"},
        {"data_.f.flags & kUint64Flag", "flags_ & kUint64Flag"},
        {"itsIteratorStack.back().value().IsNull()", "Expecting a null value"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.check);
        try {
            cereal::archive::ThrowJsonParseError(c.check);
            FAIL() << "no exception";
        } catch (cereal::ParseError const& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(ParseError, IsARuntimeErrorFromEitherKindOfText)
{
    cereal::ParseError const fromC("a");
    cereal::ParseError const fromString(std::string("b"));
    // Viewing the object through its base shows that what() gives the same text through
    // std::runtime_error.
    std::runtime_error const& base = fromString;
    EXPECT_STREQ(fromC.what(), "a");
    EXPECT_STREQ(base.what(), "b");
}

// What a user of the configured JSON archive sees when a value has the wrong
// type: the parser's own checks, reported as ParseError with the system's texts.
TEST(JsonArchive, ReportsFailedParserChecksAsParseError)
{
    auto load = [](auto value) {
        // Each case reads into its own copy of the chosen type; mutable lets the archive write
        // into that copy.
        return [value](cereal::JSONInputArchive& archive) mutable { archive(cereal::make_nvp("v", value)); };
    };
    // 3000000000 is above the int32 maximum 2147483647, and 2.0 and "2" are not integers, so each
    // int32 case fails the same int flag check.
    struct Case {
        char const* name;
        std::string json;
        std::function<void(cereal::JSONInputArchive&)> read;
        char const* message;
    } const cases[] = {
        {"bool from number", R"({"v": 1})", load(false), "Expecting a boolean value"},
        {"int from fraction", R"({"v": 2.0})", load(std::int32_t{0}), "flags_ & kIntFlag"},
        {"int from string", R"({"v": "2"})", load(std::int32_t{0}), "flags_ & kIntFlag"},
        {"int32 from wide number", R"({"v": 3000000000})", load(std::int32_t{0}), "flags_ & kIntFlag"},
        {"int64 from string", R"({"v": "1"})", load(std::int64_t{0}), "flags_ & kInt64Flag"},
        {"uint32 from negative", R"({"v": -1})", load(std::uint32_t{0}), "flags_ & kUintFlag"},
        {"uint64 from fraction", R"({"v": 1.5})", load(std::uint64_t{0}), "flags_ & kUint64Flag"},
        {"double from string", R"({"v": "x"})", load(0.0), "Expecting a number"},
        {"string from number", R"({"v": 5})", load(std::string()), "Expecting a string"},
        {"null from number", R"({"v": 5})", load(nullptr), "Expecting a null value"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.json);
        // Each case needs a fresh stream and archive, since the archive parses the whole text when
        // it is built, as the next test shows.
        cereal::JSONInputArchive archive(in);
        try {
            c.read(archive);
            FAIL() << "no exception";
        } catch (cereal::ParseError const& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(JsonArchive, ReportsMalformedDocumentAsExpectingAnObject)
{
    // The document stops after the colon, so building the archive throws before any value is read.
    std::istringstream in("{\"v\": ");
    EXPECT_THROW(
        {
            try {
                cereal::JSONInputArchive archive(in);
            } catch (cereal::ParseError const& error) {
                EXPECT_STREQ(error.what(), "Expecting an object");
                // The rethrow lets EXPECT_THROW confirm the type after the inner catch has checked
                // the text.
                throw;
            }
        },
        cereal::ParseError);
}

TEST(JsonArchive, LoadsWellTypedValues)
{
    std::istringstream in(R"({"b": true, "i": -7, "s": "text"})");
    cereal::JSONInputArchive archive(in);
    bool b = false;
    int i = 0;
    std::string s;
    // The names must match the document's keys.
    archive(cereal::make_nvp("b", b), cereal::make_nvp("i", i), cereal::make_nvp("s", s));
    EXPECT_TRUE(b);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(s, "text");
}

} // namespace
