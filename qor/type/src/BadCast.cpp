/*
 * Keeps a moved-in message string and returns its characters from what() for as long as the
 * exception lives.
 */
#include "qor/type/BadCast.h"

namespace qor::type {

BadCast::BadCast(std::string message) : message_(std::move(message)) {}

BadCast::~BadCast() = default;

char const* BadCast::what() const noexcept
{
    return message_.c_str();
}

} // namespace qor::type
