/*
 * Exercises QzUser: permission checks done by comparing levels, equality over all four members,
 * and its JSON and stream forms. The password is taken in when reading JSON but left out of both
 * written forms. Reading treats missing, null and non-object input as empty members. Any member of
 * the wrong type, or an unknown level name, throws and leaves the target as it was. Also checks
 * the optional-list JSON writer for users and levels, and that AuthResult starts with no user.
 */
#include <halvoran/usermanagement/QzUser.h>

#include <halvoran/usermanagement/AuthResult.h>
#include <halvoran/utility/Json.h>

#include "JsonPeer.h"
#include "testing/MessageOf.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

using Halvoran::UserManagement::QzPassword;
using Halvoran::UserManagement::QzUser;
using Halvoran::UserManagement::Permissions::QzLevel;
using nlohmann::json;
using testing_support::MessageOf;

// A shared Operator user that the other tests compare against, or copy before reading into the
// copy.
QzUser const ann("7", "ann", QzPassword("S3cret!pass"), QzLevel::Operator);

TEST(QzUser, HasPermissionAtOrBelowItsLevel)
{
    EXPECT_TRUE(ann.HasPermission(QzLevel::None));
    EXPECT_TRUE(ann.HasPermission(QzLevel::User));
    EXPECT_TRUE(ann.HasPermission(QzLevel::Operator));
    // HasPermission holds when the asked level is at most the user's own. Operator is 75, so None,
    // User and Operator pass, and Administrator at 100 does not.
    EXPECT_FALSE(ann.HasPermission(QzLevel::Administrator));

    QzUser const nobody("1", "n", QzPassword(""), QzLevel::None);
    EXPECT_TRUE(nobody.HasPermission(QzLevel::None));
    for (auto level : {QzLevel::Anonymous, QzLevel::User, QzLevel::Operator, QzLevel::Administrator})
        EXPECT_FALSE(nobody.HasPermission(level));
    // The comparison is numeric, so even an unnamed value below None, such as -5, is granted to a
    // user at None.
    EXPECT_TRUE(nobody.HasPermission(static_cast<QzLevel>(-5)));
}

TEST(QzUser, EqualityTakesEveryMember)
{
    EXPECT_EQ(ann, QzUser("7", "ann", QzPassword("S3cret!pass"), QzLevel::Operator));
    // Only the password differs here, so equality includes the password even though it is never
    // written out.
    EXPECT_NE(ann, QzUser("7", "ann", QzPassword("other"), QzLevel::Operator));
    EXPECT_NE(ann, QzUser("8", "ann", QzPassword("S3cret!pass"), QzLevel::Operator));
    EXPECT_NE(ann, QzUser("7", "Ann", QzPassword("S3cret!pass"), QzLevel::Operator));
    EXPECT_NE(ann, QzUser("7", "ann", QzPassword("S3cret!pass"), QzLevel::User));
}

// The password is read from request bodies but never written out.
TEST(QzUser, WrittenFormsLeaveThePasswordOut)
{
    json const written = ann;
    // Keys come out in alphabetical order, which is nlohmann::json's default, and there is no
    // password key.
    EXPECT_EQ(written.dump(), R"({"id":"7","permission_level":"Operator","username":"ann"})");
    rest_testing::ExpectPeerReadsBack(written);

    std::ostringstream printed;
    printed << ann;
    EXPECT_EQ(printed.str(), "QzUser(id = 7, username = ann, permission_level = Operator)");
}

TEST(QzUser, ReadsEveryMemberIncludingThePassword)
{
    // The unknown key "x" is ignored, and the password is read like any other member.
    auto const user =
        json::parse(R"({"id":"7","username":"ann","password":"S3cret!pass","permission_level":"Operator","x":1})")
            .get<QzUser>();
    EXPECT_EQ(user, ann);
}

TEST(QzUser, RoundTripKeepsNamedLevelsOnly)
{
    QzUser const named("1", "bo", QzPassword(""), QzLevel::Administrator);
    EXPECT_EQ(json(named).get<QzUser>(), named);
    QzUser const unnamed("1", "bo", QzPassword(""), static_cast<QzLevel>(60));
    // Level 60 has no name, so it is written as "None" and reads back as None. Only the five named
    // levels survive the round trip.
    EXPECT_EQ(json(unnamed).get<QzUser>().PermissionLevel(), QzLevel::None);
}

TEST(QzUser, MissingNullAndNonObjectsReadAsEmpty)
{
    for (auto const* text : {"{}", R"({"permission_level":null,"id":null})", "[1,2]", "\"text\"", "null", "5"}) {
        SCOPED_TRACE(text);
        // Each case starts from a copy of ann, so the equality check below shows that every member
        // is reset rather than left alone.
        auto user = ann;
        json::parse(text).get_to(user);
        EXPECT_EQ(user, QzUser("", "", QzPassword(""), QzLevel::None));
    }
}

TEST(QzUser, FailedReadLeavesTheUserAsItWas)
{
    auto user = ann;
    EXPECT_THROW(json::parse(R"({"id":5})").get_to(user), json::type_error);
    EXPECT_THROW(json::parse(R"({"permission_level":50})").get_to(user), json::type_error);
    // Here the id is valid and only the level is bad, yet the id is not taken either. Together
    // with the checks above, this shows a read applies no member unless every member converts.
    EXPECT_EQ(MessageOf<std::runtime_error>([&] { json::parse(R"({"id":"9","permission_level":"root"})").get_to(user); }),
              "root is not a valid permission level");
    EXPECT_EQ(user, ann);
}

TEST(QzUser, ListWritersAddArraysOnlyWhenPresent)
{
    using Halvoran::Utility::Json::AddOptionalAttribute;
    json target = json::object();
    // An empty optional adds nothing, for users and levels alike.
    AddOptionalAttribute(target, "users", std::optional<std::vector<QzUser>>());
    AddOptionalAttribute(target, "levels", std::optional<std::vector<QzLevel>>());
    EXPECT_EQ(target, json::object());

    AddOptionalAttribute(target, "users", std::optional(std::vector<QzUser>{}));
    AddOptionalAttribute(target, "levels", std::optional(std::vector{QzLevel::User, QzLevel::Administrator}));
    // A second write under an existing key leaves the first array in place, so levels stays
    // ["User","Administrator"]. An engaged but empty vector still writes [].
    AddOptionalAttribute(target, "levels", std::optional(std::vector{QzLevel::None}));
    EXPECT_EQ(target.dump(), R"({"levels":["User","Administrator"],"users":[]})");
}

TEST(AuthResult, HoldsNoUserByDefault)
{
    Halvoran::UserManagement::AuthResult result;
    // user is an optional that starts empty; assigning a QzUser to it engages it.
    EXPECT_FALSE(result.user);
    result.user = ann;
    EXPECT_EQ(result.user->Username(), "ann");
}

} // namespace
