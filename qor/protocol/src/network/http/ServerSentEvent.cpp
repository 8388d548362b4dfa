/*
 * Parses one block of text in the Server-Sent Events format into a map from field type to value.
 * FromBuffer splits the block at LF, trims leading white space from each line, cuts each line at
 * its first colon, and looks up the name through the Strings<FieldType> map. The first occurrence
 * of each field wins, and lines with unknown names are skipped. A block that yields no field
 * throws.
 */
#include "qor/protocol/network/http/ServerSentEvent.h"

#include <stdexcept>

namespace qor::protocol::network::http {

namespace {

constexpr boost::string_view WhiteSpace(" \t\n\v\f\r");

boost::string_view TrimLeft(boost::string_view text)
{
    auto const first = text.find_first_not_of(WhiteSpace);
    // A text made only of white space gives an empty view.
    return first == boost::string_view::npos ? boost::string_view() : text.substr(first);
}

boost::string_view TrimRight(boost::string_view text)
{
    auto const last = text.find_last_not_of(WhiteSpace);
    return last == boost::string_view::npos ? boost::string_view() : text.substr(0, last + 1);
}

} // namespace

ServerSentEvent::ServerSentEvent(std::map<FieldType, std::string> fields) : fields_(std::move(fields)) {}

bool ServerSentEvent::HasField(FieldType type) const
{
    return fields_.contains(type);
}

std::string const& ServerSentEvent::GetField(FieldType type) const
{
    // at() throws std::out_of_range for a missing field, so callers test HasField first.
    return fields_.at(type);
}

ServerSentEvent ServerSentEvent::FromBuffer(boost::string_view text)
{
    std::map<FieldType, std::string> fields;
    for (std::size_t start = 0; start < text.size();) {
        // The last line needs no LF; it ends at text.size().
        auto end = text.find('\n', start);
        if (end == boost::string_view::npos)
            end = text.size();
        auto const line = TrimLeft(text.substr(start, end - start));
        start = end + 1;
        if (line.empty())
            continue;

        auto const colon = line.find(':');
        // With no colon, substr(0, npos) takes the whole line as the name and the value is empty,
        // so "data" alone gives Data = "".
        auto const name = TrimRight(line.substr(0, colon));
        auto value = colon == boost::string_view::npos ? boost::string_view() : line.substr(colon + 1);
        FieldType type;
        try {
            type = qor::type::FromString<FieldType>(name);
        } catch (std::exception const&) {
            // Comments (": ...") and unknown names carry no field.
            continue;
        }
        // Only the first occurrence counts: "data: a\ndata: b" gives "a".
        if (fields.contains(type))
            continue;
        // Only one space is dropped: "data:  x" gives " x".
        if (value.starts_with(' '))
            value.remove_prefix(1);
        fields.emplace(type, std::string(value));
    }
    // Thrown for empty text and for text made only of comments or unknown names.
    if (fields.empty())
        throw std::runtime_error("Invalid data");
    return ServerSentEvent(std::move(fields));
}

} // namespace qor::protocol::network::http

using FieldType = qor::protocol::network::http::ServerSentEvent::FieldType;

std::map<FieldType, std::string> const& qor::type::Strings<FieldType>::GetMap()
{
    static std::map<FieldType, std::string> const map{
        {FieldType::Event, "event"},
        {FieldType::Data, "data"},
        {FieldType::Id, "id"},
        {FieldType::Retry, "retry"},
    };
    return map;
}
