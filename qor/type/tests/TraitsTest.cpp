/*
 * Checks the container predicates at compile time, then uses them to pick branches at run time
 * through if constexpr.
 */
#include "qor/type/Traits.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

namespace {

using namespace qor::type::traits;

static_assert(IsVector<std::vector<int>>::value);
static_assert(!IsVector<std::list<int>>::value);
static_assert(!IsVector<int>::value);
static_assert(IsInitializerList<std::initializer_list<std::string>>::value);
static_assert(!IsInitializerList<std::vector<std::string>>::value);
static_assert(IsMap<std::map<std::string, int>>::value);
// IsMap accepts both std::map and std::unordered_map, while a vector of pairs is not a map.
static_assert(IsMap<std::unordered_map<int, int>>::value);
static_assert(!IsMap<std::vector<std::pair<int, int>>>::value);
static_assert(IsVectorV<std::vector<char>> && IsMapV<std::map<int, int>> && IsInitializerListV<std::initializer_list<int>>);

// The predicates exist to pick overloads; prove that they do.
template <typename T>
char const* Kind(T const&)
{
    // if constexpr drops the unused branches for each T, so each instantiation returns one fixed
    // literal.
    if constexpr (IsVectorV<T>)
        return "list";
    else if constexpr (IsMapV<T>)
        return "map";
    else
        return "single";
}

TEST(Traits, SelectOverloadsForListsAndMaps)
{
    EXPECT_STREQ(Kind(std::vector<int>{}), "list");
    EXPECT_STREQ(Kind(std::map<int, int>{}), "map");
    EXPECT_STREQ(Kind(3), "single");
}

} // namespace
