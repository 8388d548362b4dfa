// Property: one dictionary entry, a key and a non-null object, as a value.
#pragma once

#include <qor/object/Export.h>

#include <memory>
#include <string>
#include <utility>

namespace qor::object {

class Object;

namespace dictionary {

class QOR_OBJECT_API Property {
public:
    // std::invalid_argument for a null object.
    Property(std::string key, std::shared_ptr<Object> object);

    std::string const& GetKey() const& noexcept { return key_; }
    std::string&& GetKey() && noexcept { return std::move(key_); }
    std::shared_ptr<Object> GetObject() const& { return object_; }
    std::shared_ptr<Object>&& GetObject() && noexcept { return std::move(object_); }

private:
    std::string key_;
    std::shared_ptr<Object> object_;
};

} // namespace dictionary
} // namespace qor::object
