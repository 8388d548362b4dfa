/*
 * Tests the Base64 encoder and decoder: the RFC vectors both ways, encoding into a stream, round
 * trips of random bytes, whitespace and unpadded input, rejection of malformed text, and stream
 * decoding of one whitespace-separated word at a time. Decoding a string reads only its first
 * word, and a refused text leaves the output vector as it was.
 */
#include <qor/serialize/Base64.h>

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> Bytes(std::string const& text)
{
    return {text.begin(), text.end()};
}

std::string Encode(std::string const& text)
{
    return cereal::encode::Base64(reinterpret_cast<unsigned char const*>(text.data()), text.size());
}

TEST(Base64, EncodesTheRfcVectors)
{
    struct Case {
        char const* bytes;
        char const* text;
    } const cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Encode(c.bytes), c.text);
        EXPECT_EQ(cereal::decode::Base64(c.text), Bytes(c.bytes));
    }
}

TEST(Base64, StreamEncodingWritesTheSameText)
{
    std::ostringstream out;
    out << '<';
    cereal::encode::Base64(out, reinterpret_cast<unsigned char const*>("fooba"), 5) << '>';
    EXPECT_EQ(out.str(), "<Zm9vYmE=>");
}

TEST(Base64, RoundTripsEveryLengthAndByte)
{
    // A fixed seed makes every run, and so any failure, repeat the same bytes.
    std::mt19937 random(42);
    for (std::size_t length = 0; length < 300; ++length) {
        SCOPED_TRACE(length);
        std::vector<unsigned char> bytes(length);
        for (auto& byte : bytes)
            byte = static_cast<unsigned char>(random());
        std::string const text = cereal::encode::Base64(bytes.data(), bytes.size());
        // Each started group of three bytes becomes four characters: length 4 gives (4 + 2) / 3 *
        // 4 = 8, as in "Zm9vYg==".
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(cereal::decode::Base64(text), bytes);
    }
}

// Unpadded last groups decode ("Zg" gives "f") and surrounding whitespace is skipped. A later word
// is ignored even when it is invalid, as in " Zm9v\tZm9v!".
TEST(Base64, DecodesTheFirstWordOfUnpaddedGroups)
{
    struct Case {
        char const* text;
        char const* bytes;
    } const cases[] = {
        {"Zg", "f"}, {"Zm8", "fo"}, {"  Zm9v\n", "foo"}, {"\tZm9vYg==\r\n", "foob"}, {"", ""}, {" \n ", ""},
        {"QUJD QUJD", "ABC"}, {" Zm9v\tZm9v!", "foo"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(cereal::decode::Base64(c.text), Bytes(c.bytes));
    }
}

TEST(Base64, DecodingReplacesWhatTheVectorHeld)
{
    std::vector<unsigned char> bytes(10, 0xAA);
    // The vector's ten old bytes are replaced, not appended to, and the same vector is returned.
    auto& result = cereal::decode::Base64(std::string("Zm9v"), bytes);
    EXPECT_EQ(&result, &bytes);
    EXPECT_EQ(bytes, Bytes("foo"));
}

// Text that is not Base64 is reported, not decoded up to the fault, and the
// output keeps what it held.
TEST(Base64, RefusesInvalidTextAndLeavesTheOutput)
{
    // Here " Zm9v! Zm9v" is refused because the fault lies in the first word, unlike the ignored
    // second word in the test above.
    char const* const cases[] = {
        "Zm9v!Zm9v", // a character outside the alphabet
        "Z",         // a lone character in the last group
        "Zm9vY",     // the same after a full group
        "Zm==Zm9v",  // padding in the middle
        "Zm9v=",     // padding after a complete group
        "Zm8==",     // too much padding
        "Zg=",       // too little padding
        " Zm9v! Zm9v", // the same in the first of two words
        "Zm9-",      // the URL-safe alphabet
    };
    for (char const* text : cases) {
        SCOPED_TRACE(text);
        std::vector<unsigned char> bytes(10, 0xAA);
        EXPECT_THROW(cereal::decode::Base64(std::string(text), bytes), std::invalid_argument);
        EXPECT_EQ(bytes, std::vector<unsigned char>(10, 0xAA));
    }
}

TEST(Base64, StreamDecodingTakesOneWordAtATime)
{
    std::istringstream in("  Zm9v Zm9vYmFy\nZg");
    std::vector<unsigned char> bytes;
    cereal::decode::Base64(in, bytes);
    EXPECT_EQ(bytes, Bytes("foo"));
    cereal::decode::Base64(in, bytes);
    EXPECT_EQ(bytes, Bytes("foobar"));
    // The result tests true while a word was read. At the end it tests false and the vector is
    // left empty.
    EXPECT_TRUE(cereal::decode::Base64(in, bytes));
    EXPECT_EQ(bytes, Bytes("f"));
    EXPECT_FALSE(cereal::decode::Base64(in, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(Base64, StreamDecodingRefusesAnInvalidWord)
{
    std::istringstream in("Zm9v!");
    std::vector<unsigned char> bytes;
    EXPECT_THROW(cereal::decode::Base64(in, bytes), std::invalid_argument);
}

} // namespace
