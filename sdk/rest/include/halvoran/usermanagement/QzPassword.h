// QzPassword: a password text held unchanged (no hashing, no encoding).
// A plain value; it has no printed or JSON form of its own, so it reaches a
// log or a listing only when a caller writes Value() there.
#pragma once

#include <string>
#include <utility>

namespace Halvoran::UserManagement {

class QzPassword {
public:
    QzPassword() = default;
    explicit QzPassword(std::string password) : password_(std::move(password)) {}

    std::string const& Value() const { return password_; }

    // Byte for byte.
    bool operator==(QzPassword const& other) const { return password_ == other.password_; }
    bool operator!=(QzPassword const& other) const { return !(*this == other); }

private:
    std::string password_;
};

} // namespace Halvoran::UserManagement
