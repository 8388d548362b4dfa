/*
 * Parses a response head from a buffer: a status line and fields, each ended by CRLF, up to a
 * blank line. The Impl keeps the buffer, so the status line stays a view into it. Parsing is
 * strict: a missing CRLF or colon, a status code outside 100 to 999, or two different
 * Content-Length values all throw std::invalid_argument. Every Set-Cookie line is kept, while any
 * other repeated name keeps only its last value. The getters read the stored fields: the last
 * value, all values, a map by name, or Content-Length as an int.
 */
#include "qor/protocol/network/http/response/Header.h"

#include "network/http/response/HeaderImpl.h"

#include <boost/beast/core/string.hpp>

#include <charconv>
#include <stdexcept>
#include <string>

namespace qor::protocol::network::http::response {

namespace {

constexpr boost::string_view Crlf("\r\n", 2);

// The line starting at `start`, up to a CR that must be followed by LF.
// Returns false when the text ends first or the CR stands alone.
bool NextLine(boost::string_view text, std::size_t start, boost::string_view& line)
{
    auto const cr = text.find('\r', start);
    // A lone LF does not end a line and stays inside it; a CR must be followed directly by LF.
    if (cr == boost::string_view::npos || text.substr(cr, 2) != Crlf)
        return false;
    line = text.substr(start, cr - start);
    return true;
}

unsigned short ParseStatusCode(boost::string_view statusLine)
{
    auto code = statusLine;
    // The code is the second space-separated token, so "HTTP/1.1 404 Not Found" gives "404". A
    // line without a space is parsed whole.
    if (auto const space = statusLine.find(' '); space != boost::string_view::npos) {
        code = statusLine.substr(space + 1);
        code = code.substr(0, code.find(' '));
    }
    unsigned long value = 0;
    try {
        // Both stoul failures, no digits and out of range, come out as invalid_argument carrying
        // the library's message.
        value = std::stoul(std::string(code));
    } catch (std::exception const& e) {
        throw std::invalid_argument(std::string("Status code could not be converted: ") + e.what());
    }
    // A code outside three digits would otherwise be cut to 16 bits and read
    // as some other status.
    if (value < 100 || value > 999)
        throw std::invalid_argument("Status code could not be converted: " + std::to_string(value)
                                    + " is not a three-digit status code");
    return static_cast<unsigned short>(value);
}

bool IsSetCookie(boost::string_view name)
{
    // The comparison ignores case, so "set-cookie" also counts.
    return boost::beast::iequals(name, boost::string_view("Set-Cookie"));
}

// Trimmed as the field container trims values.
boost::string_view TrimmedValue(boost::string_view value)
{
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.remove_suffix(1);
    return value;
}

} // namespace

Header Header::Parse(std::shared_ptr<qor::container::Buffer> buffer)
{
    auto const view = buffer->ToStringView();
    boost::string_view const text(view.data(), view.size());
    if (text.empty())
        throw std::invalid_argument("Response can't be empty");

    boost::string_view statusLine;
    if (!NextLine(text, 0, statusLine))
        throw std::invalid_argument("Parse error in the CLRF in the status line: " + std::string(text));
    unsigned short const statusCode = ParseStatusCode(statusLine);

    Impl::Fields fields;
    // Field lines start right after the status line and its CRLF.
    for (std::size_t start = statusLine.size() + 2;;) {
        boost::string_view line;
        if (!NextLine(text, start, line))
            throw std::invalid_argument("Parse error in the CLRF in the headers: " + std::string(text));
        // The empty line ends the head; any text after it is not read here.
        if (line.empty())
            break;
        // Moves past the line and its CRLF.
        start += line.size() + 2;

        auto const colon = line.find(':');
        if (colon == boost::string_view::npos)
            throw std::invalid_argument("Parse error in the header fields: " + std::string(text));
        auto const name = line.substr(0, colon);
        auto const value = line.substr(colon + 1);
        // The container trims the value. Every cookie counts; for any other name the last line wins.
        if (IsSetCookie(name)) {
            fields.insert(name, value);
            continue;
        }
        // Two different lengths leave the body's end unknown: a response
        // smuggled behind it or a truncated one.
        if (boost::beast::iequals(name, boost::string_view("Content-Length"))) {
            auto const earlier = fields.find(name);
            // The new value is trimmed the way the stored one was, so "5" and " 5 " agree while
            // "5" and "6" throw. Equal repeats pass and are folded by set().
            if (earlier != fields.end() && earlier->value() != TrimmedValue(value))
                throw std::invalid_argument("Conflicting Content-Length values: " + std::string(earlier->value())
                                            + " and " + std::string(TrimmedValue(value)));
        }
        // set() replaces every earlier line of this name.
        fields.set(name, value);
    }
    return Header(std::make_unique<Impl>(std::move(buffer), statusCode, statusLine, std::move(fields)));
}

Header::Header(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}
Header::Header(Header&& other) noexcept = default;
Header& Header::operator=(Header&& other) noexcept = default;
Header::~Header() = default;

unsigned short Header::GetStatusCode() const noexcept
{
    return impl_->statusCode;
}

boost::string_view Header::GetStatusLine() const noexcept
{
    return impl_->statusLine;
}

boost::optional<boost::string_view> Header::GetField(boost::string_view name) const
{
    boost::optional<boost::string_view> last;
    // Keeps the last match. Only Set-Cookie can have several, and for it the last cookie is
    // returned.
    for (auto [it, end] = impl_->fields.equal_range(name); it != end; ++it)
        last = it->value();
    return last;
}

std::vector<boost::string_view> Header::GetFieldValues(boost::string_view name) const
{
    std::vector<boost::string_view> values;
    for (auto [it, end] = impl_->fields.equal_range(name); it != end; ++it)
        values.push_back(it->value());
    return values;
}

std::map<boost::string_view, boost::string_view> Header::GetFields() const
{
    std::map<boost::string_view, boost::string_view> fields;
    for (auto const& field : impl_->fields)
        fields.insert_or_assign(field.name_string(), field.value());
    return fields;
}

int Header::GetContentLength() const noexcept
{
    auto const field = impl_->fields.find("Content-Length");
    if (field == impl_->fields.end())
        return -1;
    auto value = field->value();
    // As stoi reads it: leading white space and a sign, digits up to the
    // first other character.
    while (!value.empty() && std::string_view(" \t\n\v\f\r").find(value.front()) != std::string_view::npos)
        value.remove_prefix(1);
    if (value.starts_with('+'))
        value.remove_prefix(1);
    int length = 0;
    // Stops at the first non-digit, so "12abc" gives 12. No digits, or a value beyond int's range,
    // gives -1.
    auto const [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (error != std::errc())
        return -1;
    return length;
}

} // namespace qor::protocol::network::http::response
