// Convert and Peek: pass objects between C handles and std::shared_ptr, for
// programs that use the object model and its C interface at once.
//
// Convert makes or consumes an owned handle; Peek borrows without changing
// ownership. A borrowed handle is the address of the shared pointer it was
// made from and shows whatever that pointer holds later. Each function
// throws std::invalid_argument for a NULL handle or an empty pointer.
#pragma once

#include <qor/object/Export.h>
#include <qor/object/c/Object.h>

#include <memory>

namespace qor::object {

class Object;

// A new owned handle holding the argument's reference.
QOR_OBJECT_API QorObject* Convert(std::shared_ptr<Object> object);
QOR_OBJECT_API QorObject const* Convert(std::shared_ptr<Object const> object);
// Consumes the handle; the object keeps its owner count.
QOR_OBJECT_API std::shared_ptr<Object> Convert(QorObject* object);
QOR_OBJECT_API std::shared_ptr<Object const> Convert(QorObject const* object);

// The shared pointer's own address as a borrowed handle.
QOR_OBJECT_API QorObject* Peek(std::shared_ptr<Object> const& object);
QOR_OBJECT_API QorObject const* Peek(std::shared_ptr<Object const> const& object);
// The handle's object; no owner is added.
QOR_OBJECT_API Object& Peek(QorObject* object);
QOR_OBJECT_API Object const& Peek(QorObject const* object);

} // namespace qor::object
