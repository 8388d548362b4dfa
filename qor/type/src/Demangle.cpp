/*
 * Returns the readable form of a mangled C++ name, or the input unchanged when it cannot be
 * demangled.
 */
#include "qor/type/Demangle.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace qor::type {

std::string Demangle(char const* name)
{
    int status = -1;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                          &std::free);
    if (status == 0 && readable)
        return readable.get();
    return name;
}

} // namespace qor::type
