/*
 * Throws a BadCast and checks that a std::bad_cast handler catches it with its message intact.
 */
#include "qor/type/BadCast.h"

#include <gtest/gtest.h>

namespace {

TEST(BadCast, IsABadCastCarryingItsMessage)
{
    try {
        throw qor::type::BadCast("Failed to cast 'a' to 'b'");
    } catch (std::bad_cast const& error) {
        EXPECT_STREQ(error.what(), "Failed to cast 'a' to 'b'");
        return;
    }
    FAIL() << "BadCast was not caught as std::bad_cast";
}

} // namespace
