// The JSON models of the platform settings, namespace Restful, share these
// rules. Each record R is a plain aggregate with free functions found by
// argument-dependent lookup:
// - as_tuple(R) holds copies of the compared members; == and != compare those.
// - operator<< writes a one-line printed form for logs (nothing parses it).
// - to_json replaces the JSON value with an object; an absent optional member
//   is left out, never written as null.
// - from_json fetches required keys with at() (the library's out-of-range or
//   type error passes out) and optional ones as absent when missing or null.
//   Members read before a failing key keep their new values.
#pragma once

#include <optional>

namespace Halvoran::Application::Core::Restful {

// The held value, or a value-initialised T.
template <template <typename...> class Optional, typename T>
T GetValue(Optional<T> const& value)
{
    return value ? *value : T{};
}

} // namespace Halvoran::Application::Core::Restful
