// The text of the exception of type `Exception` that `call` throws, so that
// a test checks type and message together; "(nothing thrown)" otherwise.
#pragma once

#include <string>

namespace testing_support {

template <typename Exception, typename Call>
std::string MessageOf(Call&& call)
{
    try {
        call();
    } catch (Exception const& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

} // namespace testing_support
