#include "halvoran/utility/CollectionStream.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

template <typename T>
std::string Spaced(std::vector<T> const& items)
{
    using Halvoran::Utility::CollectionStream::operator<<;
    std::ostringstream out;
    out << items;
    return out.str();
}

template <typename T>
std::string Compact(std::vector<T> const& items)
{
    using Halvoran::Utility::operator<<;
    std::ostringstream out;
    out << items;
    return out.str();
}

TEST(CollectionStream, BraceLists)
{
    using Texts = std::vector<std::string>;
    EXPECT_EQ(Spaced(Texts{"x", "y"}), "{x, y}");
    EXPECT_EQ(Compact(Texts{"x", "y"}), "{x,y}");
    EXPECT_EQ(Spaced(Texts{}), "{}");
    EXPECT_EQ(Compact(Texts{}), "{}");
    EXPECT_EQ(Spaced(Texts{"a \"b\""}), "{a \"b\"}");
    EXPECT_EQ(Spaced(std::vector<int>{1, 2, 3}), "{1, 2, 3}");
}

} // namespace
