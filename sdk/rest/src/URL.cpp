#include "halvoran/application/core/URL.h"

#include <halvoran/web/Helpers.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>

namespace Halvoran::Application::Core::URL {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Below or equal to root, compared element by element.
bool IsWithin(boost::filesystem::path const& path, boost::filesystem::path const& root)
{
    auto const [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

} // namespace

std::optional<std::string> URLDecode(std::string const& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0')
            return std::nullopt;
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        int const high = HexValue(text[i + 1]);
        int const low = HexValue(text[i + 2]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

std::optional<boost::filesystem::path> ResolvePath(boost::filesystem::path const& root, std::string const& url)
{
    auto const path = url.substr(0, url.find_first_of("?#"));
    auto const decoded = URLDecode(path);
    if (!decoded)
        return std::nullopt;
    boost::filesystem::path relative;
    for (auto const& segment : Web::Helpers::Split(*decoded, "/")) {
        if (segment == "..")
            return std::nullopt;
        if (!segment.empty() && segment != ".")
            relative /= segment;
    }
    boost::system::error_code error;
    auto const canonicalRoot = boost::filesystem::canonical(root, error);
    if (error)
        return std::nullopt;
    // Symbolic links are followed as far as the path exists.
    auto const resolved = boost::filesystem::weakly_canonical(canonicalRoot / relative, error);
    if (error || !IsWithin(resolved, canonicalRoot))
        return std::nullopt;
    return resolved;
}

} // namespace Halvoran::Application::Core::URL
