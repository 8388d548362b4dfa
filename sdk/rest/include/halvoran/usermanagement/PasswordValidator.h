// PasswordValidator: a policy made of rules, passed only when every rule
// passes, and CreatePasswordValidator, the system's policy for one user.
//
// Once its rules are added a composite is not changed, so Validate and
// Description may run on several threads at once; AddValidator must not run
// concurrently with any other operation on the same composite.
#pragma once

#include <halvoran/usermanagement/IPasswordValidator.h>

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Halvoran::UserManagement {

class PasswordValidator : public IPasswordValidator {
public:
    PasswordValidator() = default;
    PasswordValidator(PasswordValidator&&) noexcept = default;
    PasswordValidator& operator=(PasswordValidator&&) noexcept = default;

    void AddValidator(std::unique_ptr<IPasswordValidator> validator);

    // Stops at the first failing rule; an empty policy passes.
    bool Validate(QzPassword const& password) const override;
    // Asks every rule and writes the description of each failing one,
    // followed by "\n", to reasons.
    bool Validate(QzPassword const& password, std::ostream& reasons) const;
    // "Must meet the following criteria:\n\n", then each rule's description
    // followed by "\n".
    std::string Description() const override;

protected:
    std::vector<std::unique_ptr<IPasswordValidator>> m_validators;
};

// At least 12 allowed characters without spaces, not containing the user
// name in any letter case, and at least three of lower-case letter,
// upper-case letter, special character and digit. An empty user name is
// contained in nothing, so for it the name rule always passes.
PasswordValidator CreatePasswordValidator(std::string username);

} // namespace Halvoran::UserManagement
