// Adaptor: an assignable handle on one element slot of a container. The
// slot must outlive the adaptor; the container's constraint is not consulted.
#pragma once

#include <qor/object/Export.h>

#include <iosfwd>
#include <memory>

namespace qor::object {

class Object;

class QOR_OBJECT_API Adaptor {
public:
    explicit Adaptor(std::shared_ptr<Object>& slot) noexcept;
    Adaptor(Adaptor&& other) noexcept;
    Adaptor(Adaptor const&) = delete;
    ~Adaptor();

    Adaptor& operator=(Adaptor other) noexcept;
    // std::invalid_argument for null, std::logic_error when released.
    Adaptor& operator=(std::shared_ptr<Object> object);

    // The object in the slot; std::logic_error when released or empty.
    Object& Check() const;

    friend QOR_OBJECT_API void swap(Adaptor& a, Adaptor& b) noexcept;
    friend QOR_OBJECT_API std::ostream& operator<<(std::ostream& out, Adaptor const& adaptor);

private:
    std::weak_ptr<Object> owner_;
    std::shared_ptr<Object>* slot_;
};

} // namespace qor::object
