/*
 * Checks the password policy CreatePasswordValidator builds for a username, and the single rules
 * it combines. Validate runs the rules, writes the description of each failing one to the stream,
 * and passes only when nothing was written. The four character-kind checks report as one block
 * that needs three of them to pass.
 */
#include <halvoran/usermanagement/PasswordValidator.h>

#include <halvoran/usermanagement/Validators.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace Halvoran::UserManagement;
using namespace Halvoran::UserManagement::Validators;

// The exact text the policy writes for the length rule and the kinds rule; the kinds block ends
// with a blank line.
std::string const lengthRule = "Must be at least 12 characters\n";
std::string const kindsRule = "Must meet at least 3 of the following criteria:\n"
                              " - Must have a lowercase character\n"
                              " - Must have an uppercase character\n"
                              " - Must have a special character\n"
                              " - Must have a number\n\n";

// The reasons the policy for "admin" gives, and that both overloads agree.
std::string Reasons(PasswordValidator const& policy, std::string const& password)
{
    std::ostringstream reasons;
    bool const verdict = policy.Validate(QzPassword(password), reasons);
    // The overload without a stream must give the same verdict, and failure must coincide with a
    // reason being written.
    EXPECT_EQ(verdict, policy.Validate(QzPassword(password)));
    EXPECT_EQ(verdict, reasons.str().empty());
    return reasons.str();
}

TEST(PasswordValidator, PolicyDescribesItselfLineByLine)
{
    // A header and a blank line, then each rule in the order it is checked.
    EXPECT_EQ(CreatePasswordValidator("admin").Description(), "Must meet the following criteria:\n\n"
                                                              "Must not contain invalid characters\n"
                                                              "Must not contain spaces\n"
                                                              "Must be at least 12 characters\n"
                                                              "Must not contain username\n"
                                                                  + kindsRule);
}

TEST(PasswordValidator, PasswordsAgainstThePolicy)
{
    // Reasons come in policy order, and every failing rule is listed. "adminadmin" has 10
    // characters, contains the username and has only lowercase letters, so it fails length,
    // username and kinds.
    struct Row {
        char const* password;
        std::string reasons;
    } const rows[] = {
        {"", lengthRule + kindsRule},
        {"abcdEFGH1234", ""},
        {"abcdEFGH123", lengthRule},
        {"abcd!@#$%^&1", ""},
        {"ABCD!@#$%^&*", kindsRule},
        {"abcdefghijkl", kindsRule},
        {"abcdefgh1234", kindsRule},
        {"abcd EFGH1234", "Must not contain invalid characters\nMust not contain spaces\n"},
        {"abcd\tEFGH1234", "Must not contain invalid characters\n"},
        {"abcd\xc3\xa9""EFGH1234", "Must not contain invalid characters\n"},
        {"abcd~EFGH1234", "Must not contain invalid characters\n"},
        {"xxADMINxx12!", "Must not contain username\n"},
        {"xxaDmInxx12!", "Must not contain username\n"},
        {"adminadmin", lengthRule + "Must not contain username\n" + kindsRule},
    };
    // A space fails both the invalid-character and no-space rules, while a tab, a non-ASCII byte
    // pair or "~" fails only the first. The username match ignores case.
    auto const policy = CreatePasswordValidator("admin");
    for (auto const& row : rows) {
        SCOPED_TRACE(row.password);
        EXPECT_EQ(Reasons(policy, row.password), row.reasons);
    }
}

// An empty name is contained in every text; the name rule must not turn
// that into refusing every password.
TEST(PasswordValidator, EmptyUsernameLeavesTheOtherRulesToJudge)
{
    auto const policy = CreatePasswordValidator("");
    EXPECT_EQ(Reasons(policy, "abcdEFGH1234"), "");
    EXPECT_EQ(Reasons(policy, "short"), lengthRule + kindsRule);
    // With an empty name, the username rule accepts even an empty password.
    EXPECT_TRUE(IsDifferentFromUsername("").Validate(QzPassword("")));
}

TEST(PasswordValidator, EmptyCompositePassesAndStreamsNothing)
{
    // A default composite holds no rules, so it passes everything and describes itself with the
    // header alone.
    PasswordValidator const empty;
    std::ostringstream reasons;
    EXPECT_TRUE(empty.Validate(QzPassword("anything"), reasons));
    EXPECT_EQ(reasons.str(), "");
    EXPECT_EQ(empty.Description(), "Must meet the following criteria:\n\n");
}

TEST(ContainsThreeDifferentTypesOfCharacter, NeedsThreePassingRules)
{
    // With no inner rules none can pass, so even a password with every kind fails; the rule counts
    // passing inner rules.
    ContainsThreeDifferentTypesOfCharacter none;
    EXPECT_FALSE(none.Validate(QzPassword("aB1!")));

    ContainsThreeDifferentTypesOfCharacter two;
    two.AddValidator(std::make_unique<ContainsLowercase>());
    two.AddValidator(std::make_unique<ContainsUppercase>());
    EXPECT_FALSE(two.Validate(QzPassword("aB")));
    two.AddValidator(std::make_unique<ContainsNumber>());
    EXPECT_TRUE(two.Validate(QzPassword("aB1")));
    // "aB!" satisfies only two of the three added rules, since there is no digit and no special
    // rule was added.
    EXPECT_FALSE(two.Validate(QzPassword("aB!")));
}

TEST(Validators, SingleRules)
{
    EXPECT_TRUE(IsValidChar().Validate(QzPassword("")));
    EXPECT_TRUE(IsValidChar().Validate(QzPassword("azAZ09!@#$%^&*(){}[]?<>")));
    // Built with an explicit length so the embedded NUL is kept; it counts as invalid.
    EXPECT_FALSE(IsValidChar().Validate(QzPassword(std::string("a\0b", 3))));
    EXPECT_TRUE(ContainsNoSpaces().Validate(QzPassword("")));
    EXPECT_TRUE(IsValidLength(3).Validate(QzPassword("abc")));
    EXPECT_FALSE(IsValidLength(3).Validate(QzPassword("ab")));
    EXPECT_EQ(IsValidLength(8).Description(), "Must be at least 8 characters");
    // Bytes above 0x7f do not count as lowercase.
    EXPECT_FALSE(ContainsLowercase().Validate(QzPassword("\xe0\xff")));
    EXPECT_TRUE(ContainsSpecial().Validate(QzPassword(">")));
    // "~", "-" and "_" are outside the special set, while ">" is in it.
    EXPECT_FALSE(ContainsSpecial().Validate(QzPassword("~-_")));
    // Only ASCII letters are uppercased; the byte above 0x7f is left unchanged.
    EXPECT_EQ(ToUpper("aBc1!\xe9"), "ABC1!\xe9");
}

} // namespace
