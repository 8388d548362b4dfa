/*
 * Checks a plugin name for ".." elements and absolute forms, with both slash and backslash treated
 * as separators.
 */
#include "plugin/PluginName.h"

namespace qor::system::plugin::detail {

bool HasParentElement(std::string const& name)
{
    std::size_t begin = 0;
    // The <= bound also visits the empty element after a trailing separator; e.g. "a/.." finds
    // ".." as its second element.
    while (begin <= name.size()) {
        std::size_t end = name.find_first_of("/\\", begin);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(begin, end - begin, "..") == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

bool IsAbsolute(std::string const& name)
{
    return !name.empty() && (name.front() == '/' || name.front() == '\\');
}

} // namespace qor::system::plugin::detail
