// A small wrapper over the process environment that reports failures as
// exceptions. The functions add no locking to that of the C library.
#pragma once

#include <qor/system/Export.h>

#include <string>

namespace qor::system::environment {

// Handed unchanged to setenv as its overwrite flag.
enum class Overwrite : int {
    Keep = 0,    // a value that is already set stays
    Replace = 1, // the value is replaced
};

// The value of `name` (possibly empty); std::invalid_argument when it is not set.
QOR_SYSTEM_API std::string Get(char const* name);
// The value of `name` when set (also when empty), else `fallback` (not null).
QOR_SYSTEM_API std::string Get(char const* name, char const* fallback);
// True when the variable exists, also with an empty value.
QOR_SYSTEM_API bool IsSet(char const* name);
// std::system_error carrying errno when the environment cannot be changed.
QOR_SYSTEM_API void Set(char const* name, char const* value, Overwrite overwrite);
QOR_SYSTEM_API void Unset(char const* name);

// The current real user's home directory from the password database with
// "/.config" appended; std::system_error when the user has no entry.
// Looked up on every call.
QOR_SYSTEM_API std::string GetUserAppdataDirectory();

} // namespace qor::system::environment
