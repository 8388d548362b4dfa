/*
 * Combines password rules into one policy. PasswordValidator keeps an ordered list of
 * IPasswordValidator rules and passes only if all of them pass, and CreatePasswordValidator
 * assembles the standard policy. The character-kind rules are grouped under
 * ContainsThreeDifferentTypesOfCharacter, which passes when at least three of its own sub-rules
 * pass.
 */
#include "halvoran/usermanagement/PasswordValidator.h"

#include "halvoran/usermanagement/Validators.h"

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string_view>

namespace Halvoran::UserManagement {

void PasswordValidator::AddValidator(std::unique_ptr<IPasswordValidator> validator)
{
    m_validators.push_back(std::move(validator));
}

bool PasswordValidator::Validate(QzPassword const& password) const
{
    // An empty list passes every password.
    return std::ranges::all_of(m_validators, [&](auto const& rule) { return rule->Validate(password); });
}

bool PasswordValidator::Validate(QzPassword const& password, std::ostream& reasons) const
{
    std::string failed;
    // Every rule runs even after a failure, so all failing descriptions are reported, one per
    // line; nothing is written when all rules pass.
    for (auto const& rule : m_validators) {
        if (!rule->Validate(password))
            failed += rule->Description() + '\n';
    }
    reasons << failed;
    return failed.empty();
}

std::string PasswordValidator::Description() const
{
    std::string text = "Must meet the following criteria:\n\n";
    for (auto const& rule : m_validators)
        text += rule->Description() + '\n';
    return text;
}

PasswordValidator CreatePasswordValidator(std::string username)
{
    using namespace Validators;
    auto kinds = std::make_unique<ContainsThreeDifferentTypesOfCharacter>();
    kinds->AddValidator(std::make_unique<ContainsLowercase>());
    kinds->AddValidator(std::make_unique<ContainsUppercase>());
    kinds->AddValidator(std::make_unique<ContainsSpecial>());
    kinds->AddValidator(std::make_unique<ContainsNumber>());

    PasswordValidator policy;
    policy.AddValidator(std::make_unique<IsValidChar>());
    policy.AddValidator(std::make_unique<ContainsNoSpaces>());
    // Length is measured in bytes of the password's value.
    policy.AddValidator(std::make_unique<IsValidLength>(12));
    policy.AddValidator(std::make_unique<IsDifferentFromUsername>(std::move(username)));
    // The four kind checks count as a single rule in this list.
    policy.AddValidator(std::move(kinds));
    return policy;
}

namespace Validators {

namespace {

// ContainsSpecial and IsValidChar both use this set, so a character outside it, such as '-' or
// '_', is neither special nor allowed.
constexpr std::string_view special = "!@#$%^&*(){}[]?<>";

// Classes of the C library apply to ASCII bytes only, whatever the locale.
bool IsAscii(char c)
{
    return static_cast<unsigned char>(c) < 128;
}

template <typename Predicate>
bool AnyByte(QzPassword const& password, Predicate predicate)
{
    return std::ranges::any_of(password.Value(), predicate);
}

} // namespace

std::string ToUpper(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool IsValidChar::Validate(QzPassword const& password) const
{
    return std::ranges::all_of(password.Value(), [](char c) {
        // Only ASCII letters, digits and the special set pass; any byte above 127 fails the
        // IsAscii test before isalnum is asked.
        return IsAscii(c) && (std::isalnum(static_cast<unsigned char>(c)) || special.find(c) != special.npos);
    });
}

std::string IsValidChar::Description() const
{
    return "Must not contain invalid characters";
}

bool ContainsNoSpaces::Validate(QzPassword const& password) const
{
    return !AnyByte(password, [](char c) { return c == ' '; });
}

std::string ContainsNoSpaces::Description() const
{
    return "Must not contain spaces";
}

bool IsValidLength::Validate(QzPassword const& password) const
{
    return password.Value().size() >= m_minimum;
}

std::string IsValidLength::Description() const
{
    return "Must be at least " + std::to_string(m_minimum) + " characters";
}

bool ContainsLowercase::Validate(QzPassword const& password) const
{
    return AnyByte(password, [](char c) { return IsAscii(c) && std::islower(static_cast<unsigned char>(c)); });
}

std::string ContainsLowercase::Description() const
{
    return "Must have a lowercase character";
}

bool ContainsUppercase::Validate(QzPassword const& password) const
{
    return AnyByte(password, [](char c) { return IsAscii(c) && std::isupper(static_cast<unsigned char>(c)); });
}

std::string ContainsUppercase::Description() const
{
    return "Must have an uppercase character";
}

bool ContainsSpecial::Validate(QzPassword const& password) const
{
    return AnyByte(password, [](char c) { return special.find(c) != special.npos; });
}

std::string ContainsSpecial::Description() const
{
    return "Must have a special character";
}

bool ContainsNumber::Validate(QzPassword const& password) const
{
    // Compares with '0' to '9' directly rather than through a character class.
    return AnyByte(password, [](char c) { return c >= '0' && c <= '9'; });
}

std::string ContainsNumber::Description() const
{
    return "Must have a number";
}

// Uppercased once here, so each check only has to uppercase the password.
IsDifferentFromUsername::IsDifferentFromUsername(std::string username) : m_username(ToUpper(std::move(username))) {}

bool IsDifferentFromUsername::Validate(QzPassword const& password) const
{
    // A case-insensitive substring test: username "admin" rejects "MyAdmin2024!x", and an empty
    // username disables the rule.
    return m_username.empty() || ToUpper(password.Value()).find(m_username) == std::string::npos;
}

std::string IsDifferentFromUsername::Description() const
{
    return "Must not contain username";
}

bool ContainsThreeDifferentTypesOfCharacter::Validate(QzPassword const& password) const
{
    // Every sub-rule is checked with no early stop. For example, "abcdefgh1234" passes only
    // lowercase and number, 2 of 4, and fails.
    auto const passed = std::ranges::count_if(m_validators, [&](auto const& rule) { return rule->Validate(password); });
    return passed >= 3;
}

std::string ContainsThreeDifferentTypesOfCharacter::Description() const
{
    std::string text = "Must meet at least 3 of the following criteria:\n";
    for (auto const& rule : m_validators)
        text += " - " + rule->Description() + '\n';
    return text;
}

} // namespace Validators

} // namespace Halvoran::UserManagement
