/*
 * Checks how permission levels turn into names and back, both in plain calls and through
 * nlohmann::json conversions. Only the values 0, 25, 50, 75 and 100 have names. Writing any other
 * value gives "None". Reading accepts only those five exact names and throws on anything else.
 */
#include <halvoran/usermanagement/Permissions.h>

#include "testing/MessageOf.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Halvoran::UserManagement::Permissions::PermissionLevelFromString;
using Halvoran::UserManagement::Permissions::PermissionLevelToString;
using Halvoran::UserManagement::Permissions::QzLevel;
using nlohmann::json;
using testing_support::MessageOf;

TEST(Permissions, NamesOfTheFiveLevelsAndNoneForOthers)
{
    // Each row pairs a raw level value with its expected name. The values 60, -1 and 101 show that
    // values between, below and above the named ones all print as "None".
    struct Row {
        int value;
        char const* name;
    } const rows[] = {{0, "None"},      {25, "Anonymous"}, {50, "User"}, {75, "Operator"},
                      {100, "Administrator"}, {60, "None"}, {-1, "None"}, {101, "None"}};
    for (auto const& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(PermissionLevelToString(static_cast<QzLevel>(row.value)), row.name);
    }
}

TEST(Permissions, FromStringTakesExactNamesOnly)
{
    EXPECT_EQ(PermissionLevelFromString("Administrator"), QzLevel::Administrator);
    EXPECT_EQ(PermissionLevelFromString("Operator"), QzLevel::Operator);
    EXPECT_EQ(PermissionLevelFromString("User"), QzLevel::User);
    EXPECT_EQ(PermissionLevelFromString("Anonymous"), QzLevel::Anonymous);
    EXPECT_EQ(PermissionLevelFromString("None"), QzLevel::None);
    // Lowercase, padded, empty and numeric text all fail. The message quotes the text exactly as
    // given, spaces included, so the " User" row begins with two spaces.
    for (auto const* text : {"user", " User", "User ", "", "50"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MessageOf<std::runtime_error>([&] { PermissionLevelFromString(text); }),
                  std::string(text) + " is not a valid permission level");
    }
}

TEST(Permissions, JsonFormIsTheName)
{
    EXPECT_EQ(json(QzLevel::Operator), json("Operator"));
    // Writing follows PermissionLevelToString, so an unnamed value such as 60 is written as "None"
    // and cannot be told apart from None afterwards.
    EXPECT_EQ(json(static_cast<QzLevel>(60)), json("None"));
    EXPECT_EQ(json("User").get<QzLevel>(), QzLevel::User);
}

TEST(Permissions, ReadingFailsWithoutChangingTheLevel)
{
    auto level = QzLevel::Operator;
    // A JSON number is refused with json::type_error before any name lookup, even though 50 is the
    // value of User.
    EXPECT_THROW(json(50).get_to(level), json::type_error);
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { json("admin").get_to(level); }),
              "admin is not a valid permission level");
    // Both failed reads leave the target untouched, so a read into a live value either succeeds or
    // changes nothing.
    EXPECT_EQ(level, QzLevel::Operator);
}

} // namespace
