/*
 * Holds a path as a list of string parts, either split on '/' or kept whole, and rebuilds
 * sub-paths by joining ranges of parts with '/'. Module and remote targets always split, and
 * derived targets read fixed positions from this list.
 */
#include "halvoran/application/core/QzTarget.h"

#include <algorithm>
#include <ostream>

namespace Halvoran::Application::Core {

QzTarget::QzTarget(std::string const& text, bool split) : m_parts(split ? Split(text, '/') : Construct(text)) {}

std::vector<std::string> QzTarget::Construct(std::string const& text)
{
    if (text.empty()) {
        return {};
    }
    return {text};
}

std::vector<std::string> QzTarget::Split(std::string const& text, char separator)
{
    // Empty pieces between separators are kept, but a trailing separator adds none: "a//b/" gives
    // "a", "" and "b".
    if (text.find(separator) == std::string::npos) {
        return Construct(text);
    }
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto const next = text.find(separator, pos);
        if (next == std::string::npos) {
            parts.push_back(text.substr(pos));
            break;
        }
        parts.push_back(text.substr(pos, next - pos));
        pos = next + 1;
    }
    return parts;
}

std::string QzTarget::GetTarget(int start, int end) const
{
    auto const n = PartCount();
    // An end of 0, an end before start, or an end past the size all mean "to the last part". For
    // example, GetTarget(1, 0) on "a/b/c" gives "b/c".
    if (end == 0 || end < start || end > n) {
        end = n;
    }
    start = std::max(start, 0);
    std::string joined;
    for (int i = start; i < end; ++i) {
        if (i != start) {
            joined.push_back('/');
        }
        joined += m_parts[i];
    }
    return joined;
}

std::string QzTarget::Part(int index) const
{
    if (index < 0 || index >= PartCount()) {
        return {};
    }
    return m_parts[index];
}

void QzTarget::AppendSplit(std::string const& text)
{
    auto parts = Split(text, '/');
    m_parts.insert(m_parts.end(), std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
}

std::ostream& operator<<(std::ostream& os, QzTarget const& target)
{
    // Prints the parts separated by commas inside braces, such as "{a,b}".
    os << '{';
    auto const& parts = target.PathParts();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i != 0) {
            os << ',';
        }
        os << parts[i];
    }
    return os << '}';
}

QzModuleTarget::QzModuleTarget(std::string const& path) : QzTarget(path, true) {}

QzRemoteTarget::QzRemoteTarget(std::string const& path) : QzTarget(path, true) {}

std::string QzRemoteTarget::GetLocalTarget() const
{
    // Drops the first two parts, so only paths of three or more parts have a local target.
    return PartCount() <= 2 ? std::string() : GetTarget(2, 0);
}

} // namespace Halvoran::Application::Core
