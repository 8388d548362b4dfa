/*
 * Encodes bytes as standard-alphabet Base64 with "=" padding and decodes such text back. Encoding
 * packs each three bytes into a 24-bit group and writes four alphabet characters for it, padding a
 * short last group. Decoding first checks a single word and computes its byte count in
 * DecodedSize. Only then does it resize and fill the output, so refused text leaves the output
 * vector as it was. The public overloads share Encode and Decode, and the decoders first cut one
 * whitespace-delimited word out of their input.
 */
#include <qor/serialize/Base64.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string_view>

namespace cereal {
namespace {

// A character's position in this string is the 6-bit value it encodes.
constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char Padding = '=';
// Alphabet values are 0..63, so -1 cannot collide with any of them.
constexpr std::int8_t NotBase64 = -1;

// Builds the inverse of Alphabet at compile time, for example 'A' gives 0 and '/' gives 63. '='
// stays NotBase64, so padding is found by position rather than by look-up.
constexpr std::array<std::int8_t, 256> MakeValues()
{
    std::array<std::int8_t, 256> values{};
    values.fill(NotBase64);
    for (std::size_t i = 0; i < Alphabet.size(); ++i)
        values[static_cast<unsigned char>(Alphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}

constexpr std::array<std::int8_t, 256> Values = MakeValues();

// The whitespace that ends a word read with operator>> in the classic locale.
constexpr bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string Encode(unsigned char const* data, unsigned long length)
{
    std::string text;
    // Four characters for every started group of three bytes: 5 bytes give (5 + 2) / 3 * 4 = 8
    // characters, and 0 bytes give an empty string.
    text.resize((length + 2) / 3 * 4);
    char* out = text.data();
    unsigned long i = 0;
    // i + 3 <= length keeps the full-group loop from reading past the data.
    for (; i + 3 <= length; i += 3) {
        // Bytes 0x4D 0x61 0x6E give group 0x4D616E, which splits into 19, 22, 5 and 46, that is
        // "TWFu".
        std::uint32_t const group = std::uint32_t{data[i]} << 16 | std::uint32_t{data[i + 1]} << 8 | data[i + 2];
        *out++ = Alphabet[group >> 18];
        *out++ = Alphabet[group >> 12 & 0x3F];
        *out++ = Alphabet[group >> 6 & 0x3F];
        *out++ = Alphabet[group & 0x3F];
    }
    // One leftover byte gives two characters and "==", two leftover bytes give three characters
    // and "=".
    if (unsigned long const rest = length - i; rest != 0) {
        std::uint32_t group = std::uint32_t{data[i]} << 16;
        if (rest == 2)
            group |= std::uint32_t{data[i + 1]} << 8;
        *out++ = Alphabet[group >> 18];
        *out++ = Alphabet[group >> 12 & 0x3F];
        *out++ = rest == 2 ? Alphabet[group >> 6 & 0x3F] : Padding;
        *out++ = Padding;
    }
    return text;
}

// The number of bytes `word` stands for; throws when it is not Base64: a
// character outside the alphabet, a lone character in the last group, or
// padding that does not fill the last group exactly.
std::size_t DecodedSize(std::string_view word)
{
    // data is the count of characters before the first '=', or the whole word when it has none.
    std::size_t const data = std::min(word.find(Padding), word.size());
    for (std::size_t i = 0; i < data; ++i) {
        if (Values[static_cast<unsigned char>(word[i])] == NotBase64)
            throw std::invalid_argument("Invalid Base64 text: unexpected character");
    }
    // A lone character carries 6 bits, which cannot make a byte.
    std::size_t const rest = data % 4;
    if (rest == 1)
        throw std::invalid_argument("Invalid Base64 text: incomplete group");
    std::size_t const padding = word.size() - data;
    // "QQ==" passes (rest 2, padding 2), while "QQ=", "QUJD=" and "QQ=A" are refused. Text without
    // padding, such as "QQ", is accepted.
    if (padding != 0) {
        if (rest == 0 || padding != 4 - rest || word.find_first_not_of(Padding, data) != std::string_view::npos)
            throw std::invalid_argument("Invalid Base64 text: misplaced padding");
    }
    // "QUJDRA" has data 6 and rest 2, giving 1 * 3 + 1 = 4 bytes.
    return data / 4 * 3 + (rest == 0 ? 0 : rest - 1);
}

// Decodes a checked word into `bytes`, replacing what it held.
void Decode(std::string_view word, std::vector<unsigned char>& bytes)
{
    // The size is checked before bytes is touched, so a throw leaves the caller's vector
    // unchanged.
    std::size_t const size = DecodedSize(word);
    bytes.resize(size);
    unsigned char* out = bytes.data();
    // Called only on characters DecodedSize has checked, so the table never yields -1 here.
    auto value = [word](std::size_t i) -> std::uint32_t {
        return static_cast<std::uint32_t>(Values[static_cast<unsigned char>(word[i])]);
    };
    std::size_t i = 0;
    // The loop ends when the output reaches the last full three-byte group, while i advances four
    // characters per group.
    for (std::size_t const full = size / 3 * 3; out != bytes.data() + full; i += 4) {
        std::uint32_t const group = value(i) << 18 | value(i + 1) << 12 | value(i + 2) << 6 | value(i + 3);
        *out++ = static_cast<unsigned char>(group >> 16);
        *out++ = static_cast<unsigned char>(group >> 8);
        *out++ = static_cast<unsigned char>(group);
    }
    // One leftover byte uses two characters and two leftover bytes use three, so padding
    // characters are never read.
    if (std::size_t const rest = size % 3; rest != 0) {
        std::uint32_t group = value(i) << 18 | value(i + 1) << 12;
        if (rest == 2)
            group |= value(i + 2) << 6;
        *out++ = static_cast<unsigned char>(group >> 16);
        if (rest == 2)
            *out++ = static_cast<unsigned char>(group >> 8);
    }
}

} // namespace

namespace encode {

std::string Base64(unsigned char const* data, unsigned long length)
{
    return Encode(data, length);
}

std::ostream& Base64(std::ostream& out, unsigned char const* data, unsigned long length)
{
    // The whole text is built first, so the stream receives a single write.
    std::string const text = Encode(data, length);
    return out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace encode

namespace decode {

std::istream& Base64(std::istream& in, std::vector<unsigned char>& bytes)
{
    // When no word can be read, word stays empty, bytes is emptied and the stream keeps its fail
    // state.
    std::string word;
    in >> word;
    Decode(word, bytes);
    return in;
}

// Decodes the first word, as the stream form does; text after it is not read.
std::vector<unsigned char>& Base64(std::string const& text, std::vector<unsigned char>& bytes)
{
    // "  QQ== more" decodes only "QQ==", to one byte, using the classic whitespace set.
    auto const begin = std::find_if_not(text.begin(), text.end(), IsSpace);
    Decode(std::string_view(begin, std::find_if(begin, text.end(), IsSpace)), bytes);
    return bytes;
}

std::vector<unsigned char> Base64(std::string const& text)
{
    std::vector<unsigned char> bytes;
    Base64(text, bytes);
    return bytes;
}

} // namespace decode
} // namespace cereal
