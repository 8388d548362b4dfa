// Compile-time predicates over container types, used to pick overloads for
// lists and maps.
#pragma once

#include <initializer_list>
#include <map>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace qor::type::traits {

// False for every type except the std::vector specialisation below. The match is exact, so a const
// or reference-qualified vector is not recognised.
template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename Allocator>
struct IsVector<std::vector<T, Allocator>> : std::true_type {};

// True only for std::initializer_list of any element type.
template <typename T>
struct IsInitializerList : std::false_type {};
template <typename T>
struct IsInitializerList<std::initializer_list<T>> : std::true_type {};

// Both std::map and std::unordered_map count as maps, with any comparator, hash or allocator.
// Multimaps and other containers stay false.
template <typename T>
struct IsMap : std::false_type {};
template <typename Key, typename T, typename Compare, typename Allocator>
struct IsMap<std::map<Key, T, Compare, Allocator>> : std::true_type {};
template <typename Key, typename T, typename Hash, typename Equal, typename Allocator>
struct IsMap<std::unordered_map<Key, T, Hash, Equal, Allocator>> : std::true_type {};

// Variable shorthands for the traits, for use in if constexpr and template constraints.
template <typename T>
inline constexpr bool IsVectorV = IsVector<T>::value;
template <typename T>
inline constexpr bool IsInitializerListV = IsInitializerList<T>::value;
template <typename T>
inline constexpr bool IsMapV = IsMap<T>::value;

} // namespace qor::type::traits
