// IPasswordValidator: one rule of the password policy, judging a password
// text and describing itself in words. Rules keep no state between calls.
#pragma once

#include <halvoran/usermanagement/QzPassword.h>

#include <string>

namespace Halvoran::UserManagement {

class IPasswordValidator {
public:
    virtual ~IPasswordValidator() = default;
    virtual bool Validate(QzPassword const& password) const = 0;
    virtual std::string Description() const = 0;
};

} // namespace Halvoran::UserManagement
