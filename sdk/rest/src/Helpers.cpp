/*
 * Splits text at every occurrence of any delimiter character with Boost, and splits URLs at
 * slashes.
 */
#include "halvoran/web/Helpers.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

namespace Halvoran::Web::Helpers {

std::vector<std::string> Split(std::string text, std::string delimiters)
{
    std::vector<std::string> parts;
    boost::algorithm::split(parts, text, boost::algorithm::is_any_of(delimiters));
    return parts;
}

std::vector<std::string> GetUrlParts(std::string url)
{
    // Empty parts are kept, so "/a//b" yields "", "a", "", "b".
    return Split(std::move(url), "/");
}

} // namespace Halvoran::Web::Helpers
