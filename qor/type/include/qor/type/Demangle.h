// Demangle: readable names for the platform's mangled type names.
// Safe from any thread.
#pragma once

#include <qor/type/Export.h>

#include <string>

namespace qor::type {

// The demangled form of `name`, or `name` unchanged when it cannot be
// demangled (also for names that are not mangled). `name` must not be null.
QOR_TYPE_API std::string Demangle(char const* name);

} // namespace qor::type
