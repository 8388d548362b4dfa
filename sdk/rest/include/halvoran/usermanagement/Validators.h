// The rules of the password policy. Each judges the bytes of the password
// text (ASCII classes only: any byte above 127 is no letter, digit or allowed
// character) and holds at most what its constructor sets.
#pragma once

#include <halvoran/usermanagement/PasswordValidator.h>

#include <cstddef>
#include <string>

namespace Halvoran::UserManagement::Validators {

// Every byte through toupper.
std::string ToUpper(std::string text);

// Only letters, digits and the characters "!@#$%^&*(){}[]?<>".
class IsValidChar : public IPasswordValidator {
public:
    bool Validate(QzPassword const& password) const override;
    std::string Description() const override;
};

class ContainsNoSpaces : public IPasswordValidator {
public:
    bool Validate(QzPassword const& password) const override;
    std::string Description() const override;
};

class IsValidLength : public IPasswordValidator {
public:
    explicit IsValidLength(std::size_t minimum) : m_minimum(minimum) {}
    bool Validate(QzPassword const& password) const override;
    std::string Description() const override;

private:
    std::size_t m_minimum;
};

class ContainsLowercase : public IPasswordValidator {
public:
    bool Validate(QzPassword const& password) const override;
    std::string Description() const override;
};

class ContainsUppercase : public IPasswordValidator {
public:
    bool Validate(QzPassword const& password) const override;
    std::string Description() const override;
};

class ContainsSpecial : public IPasswordValidator {
public:
    bool Validate(QzPassword const& password) const override;
    std::string Description() const override;
};

class ContainsNumber : public IPasswordValidator {
public:
    bool Validate(QzPassword const& password) const override;
    std::string Description() const override;
};

// Passes when the password, upper-cased, does not contain the upper-cased
// user name. An empty name passes every password.
class IsDifferentFromUsername : public IPasswordValidator {
public:
    explicit IsDifferentFromUsername(std::string username);
    bool Validate(QzPassword const& password) const override;
    std::string Description() const override;

private:
    std::string m_username;
};

// Passes when at least three of its rules pass, whatever their number.
class ContainsThreeDifferentTypesOfCharacter : public PasswordValidator {
public:
    bool Validate(QzPassword const& password) const override;
    std::string Description() const override;
};

} // namespace Halvoran::UserManagement::Validators
