// BadCast: the cast failure of the runtime family, with a readable message.
#pragma once

#include <qor/type/Export.h>

#include <string>
#include <typeinfo>

namespace qor::type {

class QOR_TYPE_API BadCast : public std::bad_cast {
public:
    explicit BadCast(std::string message);
    ~BadCast() override;
    char const* what() const noexcept override;

private:
    std::string message_;
};

} // namespace qor::type
