// BadCast: the failure of a checked downcast of an object.
#pragma once

#include <qor/object/Export.h>

#include <string>
#include <typeinfo>

namespace qor::object {

class QOR_OBJECT_API BadCast : public std::bad_cast {
public:
    explicit BadCast(std::string message);
    ~BadCast() override;
    char const* what() const noexcept override;

private:
    std::string message_;
};

} // namespace qor::object
