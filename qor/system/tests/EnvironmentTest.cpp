/*
 * Exercises the environment wrapper against the real process environment, with ScopedEnv undoing
 * each test's changes. Get treats an empty value as set, uses the default only for unset names,
 * and throws invalid_argument naming the variable otherwise. Set and Unset report bad names as
 * system_error with EINVAL. The appdata directory comes from the password database, not from HOME.
 */
#include "qor/system/Environment.h"

#include "testing/ScopedEnv.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

namespace environment = qor::system::environment;

TEST(Environment, GetReadsSetAndEmptyVariables)
{
    testing_support::ScopedEnv env;
    env.Set("QOR_TEST_VALUE", "value");
    env.Set("QOR_TEST_EMPTY", "");
    env.Unset("QOR_TEST_NOPE");

    EXPECT_EQ(environment::Get("QOR_TEST_VALUE"), "value");
    EXPECT_EQ(environment::Get("QOR_TEST_EMPTY"), "");
    // The default applies only to unset variables, so an empty value wins over it.
    EXPECT_EQ(environment::Get("QOR_TEST_EMPTY", "d"), "");
    EXPECT_EQ(environment::Get("QOR_TEST_NOPE", "d"), "d");
    EXPECT_TRUE(environment::IsSet("QOR_TEST_EMPTY"));
    EXPECT_FALSE(environment::IsSet("QOR_TEST_NOPE"));
}

TEST(Environment, GetOfAMissingVariableNamesIt)
{
    testing_support::ScopedEnv env;
    env.Unset("QOR_TEST_NOPE");
    try {
        environment::Get("QOR_TEST_NOPE");
        FAIL() << "no exception";
    } catch (std::invalid_argument const& error) {
        EXPECT_STREQ(error.what(), "The variable did not exist in the environment: QOR_TEST_NOPE");
    }
}

TEST(Environment, SetHonoursTheOverwriteFlagAndUnsetRemoves)
{
    testing_support::ScopedEnv env;
    env.Unset("QOR_TEST_SET");
    environment::Set("QOR_TEST_SET", "one", environment::Overwrite::Keep);
    EXPECT_EQ(environment::Get("QOR_TEST_SET"), "one");
    environment::Set("QOR_TEST_SET", "two", environment::Overwrite::Keep);
    EXPECT_EQ(environment::Get("QOR_TEST_SET"), "one");
    environment::Set("QOR_TEST_SET", "three", environment::Overwrite::Replace);
    EXPECT_EQ(environment::Get("QOR_TEST_SET"), "three");
    environment::Unset("QOR_TEST_SET");
    EXPECT_FALSE(environment::IsSet("QOR_TEST_SET"));
    // Unsetting a variable that is already absent must not throw.
    environment::Unset("QOR_TEST_SET");
}

TEST(Environment, InvalidNamesFailWithErrno)
{
    struct Case {
        char const* name;
        std::function<void()> call;
        char const* text;
    };
    // Each message ends with the name, joined to the value by = when setting, so an empty name
    // leaves just =v.
    Case const cases[] = {
        {"set with =", [] { environment::Set("A=B", "v", environment::Overwrite::Replace); },
         "Failed to set the enviroment: A=B=v"},
        {"set empty name", [] { environment::Set("", "v", environment::Overwrite::Replace); },
         "Failed to set the enviroment: =v"},
        {"unset with =", [] { environment::Unset("A=B"); }, "Failed to unset the enviroment: A=B"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no exception";
        } catch (std::system_error const& error) {
            EXPECT_EQ(error.code(), std::error_code(EINVAL, std::system_category()));
            EXPECT_TRUE(std::string(error.what()).starts_with(c.text)) << error.what();
        }
    }
}

TEST(Environment, UserAppdataDirectoryComesFromThePasswordDatabase)
{
    testing_support::ScopedEnv env;
    // HOME points elsewhere, so a result built from it would differ from the password entry.
    env.Set("HOME", "/elsewhere");
    passwd const* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(environment::GetUserAppdataDirectory(), std::string(entry->pw_dir) + "/.config");
}

} // namespace
