#include <qor/serialize/StripJsonPrefix.h>

#include <string_view>

namespace cereal::utils {
namespace {

constexpr bool IsSpace(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\f' || c == '\t' || c == '\v';
}

// Where the inner value lies in `text` (start and length), or nothing when
// `text` is not exactly {"value0": <value>} with optional whitespace.
struct Span {
    std::size_t start = 0;
    std::size_t size = 0;
};

bool FindValue(std::string_view text, Span& value)
{
    std::size_t i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && IsSpace(text[i]))
            ++i;
    };
    auto expect = [&](std::string_view token) {
        skipSpace();
        if (text.substr(i, token.size()) != token)
            return false;
        i += token.size();
        return true;
    };
    if (!expect("{") || !expect("\"value0\"") || !expect(":"))
        return false;
    skipSpace();

    std::size_t end = text.size();
    while (end > i && IsSpace(text[end - 1]))
        --end;
    if (end == i || text[end - 1] != '}')
        return false;
    --end;
    while (end > i && IsSpace(text[end - 1]))
        --end;
    // Nothing but whitespace between the colon and the brace: no value to
    // unwrap, so the text is not of the wrapper form.
    if (end == i)
        return false;
    value = {i, end - i};
    return true;
}

} // namespace

void StripJsonPrefix(std::string& text)
{
    Span value;
    if (FindValue(text, value)) {
        text.erase(value.start + value.size);
        text.erase(0, value.start);
    }
}

boost::string_view StripJsonPrefix(boost::string_view text)
{
    Span value;
    if (FindValue({text.data(), text.size()}, value))
        return text.substr(value.start, value.size);
    return text;
}

} // namespace cereal::utils
