/*
 * Turns the text of a failed JSON check into the message of a thrown ParseError. The text first
 * passes through Wordings, which rewrites library-specific forms, and then through Messages, which
 * maps known checks to readable texts. Text found in neither table is thrown unchanged. For
 * example, "itsIteratorStack.back().value().IsNull()" becomes "IsNull_()" and then "Expecting a
 * null value", while "data_.f.flags & kIntFlag" ends as "flags_ & kIntFlag".
 */
#include <qor/serialize/ParseError.h>

#include <string_view>
#include <unordered_map>

namespace cereal {

ParseError::ParseError(char const* what) : std::runtime_error(what) {}
ParseError::ParseError(std::string const& what) : std::runtime_error(what) {}
ParseError::~ParseError() = default;

namespace archive {
namespace {

using Table = std::unordered_map<std::string_view, std::string_view>;

// Checks whose wording in the installed rapidjson and cereal differs from the
// texts callers see; mapped to those texts before anything else.
Table const& Wordings()
{
    static Table const table{
        {"data_.f.flags & kIntFlag", "flags_ & kIntFlag"},
        {"data_.f.flags & kUintFlag", "flags_ & kUintFlag"},
        {"data_.f.flags & kInt64Flag", "flags_ & kInt64Flag"},
        {"data_.f.flags & kUint64Flag", "flags_ & kUint64Flag"},
        {"itsIteratorStack.back().value().IsNull()", "IsNull_()"},
    };
    return table;
}

Table const& Messages()
{
    static Table const table{
        {"IsArray()", "Expecting an array"},
        {"IsNumber()", "Expecting a number"},
        {"IsObject()", "Expecting an object"},
        {"IsString()", "Expecting a string"},
        {"IsNull()", "Expecting a null value"},
        {"IsNull_()", "Expecting a null value"},
        {"IsBool()", "Expecting a boolean value"},
        {"IsBool_()", "Expecting a boolean value"},
    };
    return table;
}

std::string_view Find(Table const& table, std::string_view key)
{
    auto const found = table.find(key);
    return found == table.end() ? key : found->second;
}

} // namespace

void ThrowJsonParseError(char const* check)
{
    // A null check gives an empty message, since a string_view cannot be built from a null
    // pointer.
    std::string_view text = check == nullptr ? std::string_view() : std::string_view(check);
    text = Find(Messages(), Find(Wordings(), text));
    throw ParseError(std::string(text));
}

} // namespace archive
} // namespace cereal
