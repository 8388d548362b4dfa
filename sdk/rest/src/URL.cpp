#include "halvoran/application/core/URL.h"

#include <halvoran/web/Helpers.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <deque>
#include <vector>

namespace Halvoran::Application::Core::URL {

namespace {

// As many links as Linux follows in one path before ELOOP.
constexpr int maxLinks = 40;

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

// Resolves the elements below the canonical start the way the kernel would
// open them, following every symbolic link on the way, also one whose target
// is missing (which weakly_canonical leaves alone): a file created through
// it would be created at the target. Elements past a missing one are taken
// as they are. Empty on too many links or an element that cannot be read.
std::optional<boost::filesystem::path> Follow(boost::filesystem::path current,
                                              std::deque<boost::filesystem::path> pending)
{
    int links = 0;
    while (!pending.empty()) {
        auto const element = std::move(pending.front());
        pending.pop_front();
        if (element == "." || element.empty())
            continue;
        if (element == "..") {
            // The current path holds no links, so its parent is the real one.
            if (current.has_relative_path())
                current = current.parent_path();
            continue;
        }
        auto next = current / element;
        boost::system::error_code error;
        auto const status = boost::filesystem::symlink_status(next, error);
        if (error && status.type() != boost::filesystem::file_not_found)
            return std::nullopt;
        if (status.type() != boost::filesystem::symlink_file) {
            current = std::move(next);
            continue;
        }
        if (++links > maxLinks)
            return std::nullopt;
        auto const target = boost::filesystem::read_symlink(next, error);
        if (error)
            return std::nullopt;
        // The target's elements take the link's place, from / or from the
        // link's folder.
        auto const relative = target.relative_path();
        std::vector<boost::filesystem::path> const elements(relative.begin(), relative.end());
        pending.insert(pending.begin(), elements.begin(), elements.end());
        if (target.has_root_directory())
            current = target.root_path();
    }
    return current;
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
    std::deque<boost::filesystem::path> pending;
    for (auto const& segment : Web::Helpers::Split(*decoded, "/")) {
        if (segment == "..")
            return std::nullopt;
        if (!segment.empty() && segment != ".")
            pending.emplace_back(segment);
    }
    boost::system::error_code error;
    auto const canonicalRoot = boost::filesystem::canonical(root, error);
    if (error)
        return std::nullopt;
    auto resolved = Follow(canonicalRoot, std::move(pending));
    if (!resolved || !IsWithin(*resolved, canonicalRoot))
        return std::nullopt;
    return resolved;
}

} // namespace Halvoran::Application::Core::URL
