/*
 * Checks that the reported byte order matches where a 16-bit 1 lands in memory, and that Little
 * has the value 1.
 */
#include "qor/system/Endianness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(Endianness, MatchesTheBytesInMemory)
{
    std::uint16_t const value = 1;
    unsigned char first = 0;
    std::memcpy(&first, &value, 1);
    auto const expected = first == 1 ? qor::system::endianness::Order::Little : qor::system::endianness::Order::Big;
    EXPECT_EQ(qor::system::endianness::Get(), expected);
    EXPECT_EQ(static_cast<int>(qor::system::endianness::Order::Little), 1);
}

} // namespace
