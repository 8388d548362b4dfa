/*
 * Checks, without recursion, that the arrays and objects in a JSON value nest no deeper than a
 * limit. It keeps a stack of member iterators instead of call frames and throws std::runtime_error
 * at the first container past the limit.
 */
#include "halvoran/utility/JsonNesting.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Halvoran::Utility::Json {

void CheckJsonNesting(nlohmann::json const& value, std::size_t limit)
{
    // Scalars pass even with a limit of 0.
    if (!value.is_structured())
        return;
    // The members still to visit of each array or object open on the path.
    std::vector<std::pair<nlohmann::json::const_iterator, nlohmann::json::const_iterator>> open;
    auto enter = [&](nlohmann::json const& structured) {
        // The root counts as one level: with limit 2, [[1]] passes but [[[1]]] throws.
        if (open.size() >= limit)
            throw std::runtime_error("JSON nested deeper than " + std::to_string(limit) + " levels");
        open.emplace_back(structured.cbegin(), structured.cend());
    };
    enter(value);
    while (!open.empty()) {
        auto& [next, end] = open.back();
        if (next == end) {
            open.pop_back();
            continue;
        }
        // next is advanced before enter runs because emplace_back may reallocate open and leave
        // next and end dangling, so neither is used after it.
        auto const& member = *next++;
        if (member.is_structured())
            enter(member);
    }
}

} // namespace Halvoran::Utility::Json
