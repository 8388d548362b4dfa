// The text a value's operator<< writes.
#pragma once

#include <sstream>
#include <string>

namespace nvr_testing {

template <typename T>
std::string Printed(T const& value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

} // namespace nvr_testing
