/*
 * Prints an Event as a JSON-like object holding its type name id.
 */
#include "qor/type/Event.h"

#include <ostream>

namespace qor::type {

std::ostream& operator<<(std::ostream& out, Event const& event)
{
    return out << R"({"typename":)" << event.id_ << '}';
}

} // namespace qor::type
