// MakeOverloads: fills a tuple of per-archive functions with a type's default
// function for each archive.
//
// The default for one slot is found by argument-dependent look-up of
//   MakeDefaultFunction(std::type_identity<T>, std::type_identity<Function>)
// in the namespace of T, so each family of types supplies its own makers.
#pragma once

#include <tuple>
#include <type_traits>
#include <utility>

namespace qor::type::function {

template <typename T, typename... Functions>
std::tuple<Functions...> MakeOverloads(std::tuple<Functions...>& functions)
{
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((std::get<I>(functions) = MakeDefaultFunction(std::type_identity<T>{}, std::type_identity<Functions>{})), ...);
    }(std::index_sequence_for<Functions...>{});
    return functions;
}

// The same with the function wrapper and the archives named, one slot per
// archive in order.
template <typename T, template <typename> class Wrapper, typename... Archives>
std::tuple<Wrapper<Archives>...> MakeOverloads(std::tuple<Wrapper<Archives>...>& functions)
{
    return MakeOverloads<T, Wrapper<Archives>...>(functions);
}

} // namespace qor::type::function
