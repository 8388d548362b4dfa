#include "qor/protocol/network/Uri.h"

#include <limits>
#include <stdexcept>

namespace qor::protocol::network {

namespace uri::parse {

namespace {

// Exception for a rejected port; what() joins the fixed prefix with the given text, for example
// "Failed to parse port: Port value 70000 not allowed".
class PortError : public std::runtime_error {
public:
    explicit PortError(boost::string_view text)
        : std::runtime_error("Failed to parse port"), message_(std::string(std::runtime_error::what()) + ": ")
    {
        message_.append(text.data(), text.size());
    }
    char const* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

using View = boost::string_view;
constexpr auto npos = View::npos;

View Scheme(View const& text)
{
    return text.substr(0, text.find(':'));
}

// Everything after "://" up to the path, the query or the fragment.
View Authority(View const& text)
{
    if (text.empty())
        throw std::invalid_argument("Failed to parse the URI");
    auto const colon = text.find(':');
    if (colon == npos)
        throw std::invalid_argument("URI failed to parse the authority");
    if (colon + 1 == text.size())
        throw std::invalid_argument("Failed to parse the URI");
    // Text such as "mailto:x", with no "//" right after the first ':', has no authority here and
    // is rejected.
    if (text.substr(colon + 1, 2) != "//")
        throw std::invalid_argument("URI failed to parse the authority");
    auto const rest = text.substr(colon + 3);
    return rest.substr(0, rest.find_first_of("/?#"));
}

View UserInformation(View const& text)
{
    auto const authority = Authority(text);
    auto const at = authority.find('@');
    return at == npos ? View() : authority.substr(0, at);
}

View HostAndPort(View const& text)
{
    auto const authority = Authority(text);
    auto const at = authority.find('@');
    return at == npos ? authority : authority.substr(at + 1);
}

View User(View const& text)
{
    auto const information = UserInformation(text);
    auto const colon = information.find(':');
    return colon == npos ? View() : information.substr(0, colon);
}

View Password(View const& text)
{
    auto const information = UserInformation(text);
    auto const colon = information.find(':');
    return colon == npos ? View() : information.substr(colon + 1);
}

View Host(View const& text)
{
    auto const hostAndPort = HostAndPort(text);
    return hostAndPort.substr(0, hostAndPort.find(':'));
}

unsigned short Port(View const& text)
{
    auto const hostAndPort = HostAndPort(text);
    auto const colon = hostAndPort.find(':');
    // A missing port is reported as 0, a value that a parsed port never takes because the check
    // below rejects it.
    if (colon == npos)
        return 0;
    auto const portText = hostAndPort.substr(colon + 1);
    long const value = std::stol(std::string(portText));
    // A port outside the 16 bits would otherwise be cut to another port.
    if (value < 1 || value > std::numeric_limits<unsigned short>::max())
        throw PortError("Port value " + std::to_string(value) + " not allowed");
    return static_cast<unsigned short>(value);
}

// Path, query and fragment together.
View FullPath(View const& text)
{
    auto const authority = Authority(text);
    auto const end = static_cast<std::size_t>(authority.data() - text.data()) + authority.size();
    return text.substr(end);
}

View Path(View const& text)
{
    auto const full = FullPath(text);
    auto const path = full.substr(0, full.find_first_of("?#"));
    return path.empty() ? View("/") : path;
}

View Query(View const& text)
{
    auto const full = FullPath(text);
    // The fragment is cut off first, so a '?' after '#' does not start a query: "/a#x?y" has no
    // query.
    auto const withoutFragment = full.substr(0, full.find('#'));
    auto const question = withoutFragment.find('?');
    return question == npos ? View() : withoutFragment.substr(question + 1);
}

View Fragment(View const& text)
{
    auto const full = FullPath(text);
    auto const hash = full.find('#');
    return hash == npos ? View() : full.substr(hash + 1);
}

} // namespace
} // namespace uri::parse

Uri::Uri(std::string text) : text_(std::move(text))
{
    // Spans hold 32-bit offsets and sizes, so a longer text could not be addressed.
    if (text_.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("Failed to parse the URI");
    // Every view below must point into text_, because ToSpan turns it into an offset from
    // text_.data().
    boost::string_view const view(text_);
    scheme_ = ToSpan(uri::parse::Scheme(view));
    user_ = ToSpan(uri::parse::User(view));
    password_ = ToSpan(uri::parse::Password(view));
    host_ = ToSpan(uri::parse::Host(view));
    port_ = uri::parse::Port(view);
    path_ = ToSpan(uri::parse::Path(view));
    query_ = ToSpan(uri::parse::Query(view));
    fragment_ = ToSpan(uri::parse::Fragment(view));
}

Uri::Span Uri::ToSpan(boost::string_view component) const noexcept
{
    // The "/" of a URI without path lies outside the text: an empty span
    // stands for it.
    if (component.empty() || component.data() < text_.data() || component.data() > text_.data() + text_.size())
        return {};
    return {static_cast<std::uint32_t>(component.data() - text_.data()), static_cast<std::uint32_t>(component.size())};
}

boost::string_view Uri::GetPath() const noexcept
{
    return path_.size == 0 ? boost::string_view("/") : View(path_);
}

namespace uri {

// Percent-encodes every byte except ASCII letters, digits and the characters in Kept, as two
// upper-case hex digits: a space (0x20) becomes "%20". Bytes are read as unsigned so that those
// above 0x7F still index Digits within its range.
std::string Encode(boost::string_view text)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    static constexpr boost::string_view Kept("#%&-./:=?@_~");
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        auto const byte = static_cast<unsigned char>(c);
        bool const alphanumeric = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
                                  || (byte >= '0' && byte <= '9');
        if (alphanumeric || Kept.find(c) != boost::string_view::npos) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(Digits[byte >> 4]);
            encoded.push_back(Digits[byte & 0x0f]);
        }
    }
    return encoded;
}

// Reverses Encode and also reads '+' as a space, so "a+b%2Fc" becomes "a b/c".
std::string Decode(boost::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded.push_back(' ');
        } else if (text[i] == '%') {
            // An escape always takes three characters, whatever its digits read.
            auto const value = std::stoul(std::string(text.substr(i + 1, 2)), nullptr, 16);
            decoded.push_back(static_cast<char>(value & 0xff));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

} // namespace uri
} // namespace qor::protocol::network
