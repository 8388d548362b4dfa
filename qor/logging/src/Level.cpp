/*
 * Writes levels as JSON text: a Level as its quoted name, and a Levels set as an array in one
 * fixed order.
 */
#include "qor/logging/Level.h"
#include "qor/logging/Levels.h"

#include <ostream>

namespace qor::logging {

std::ostream& operator<<(std::ostream& stream, Level const& level)
{
    stream << '"';
    stream << qor::type::ToString(level) << '"';
    return stream;
}

std::ostream& operator<<(std::ostream& stream, Levels const& levels)
{
    // Info before debug: the order callers already rely on.
    static constexpr Level kOrder[] = {Level::Trace, Level::Info,  Level::Debug,
                                       Level::Warning, Level::Error, Level::Fatal};
    // Works on a copy, so every Has test below reads one unchanging set.
    Levels const copy = levels;
    stream << '[';
    bool first = true;
    for (Level level : kOrder) {
        if (!copy.Has(level))
            continue;
        if (!first)
            stream << ',';
        stream << level;
        first = false;
    }
    return stream << ']';
}

} // namespace qor::logging
