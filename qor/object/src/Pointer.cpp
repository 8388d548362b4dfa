/*
 * Defines the pointer value class for untyped mutable and const data, instantiates both forms and
 * registers each in the process-wide registry. Set fixes the pointee's type hash on first use and
 * afterwards refuses any other type. Equality compares the held addresses, and persistence keeps
 * only the pointee type.
 */
#include <qor/object/Pointer.h>

#include "Persist.h"

#include <stdexcept>
#include <utility>

namespace qor::object {

template <typename Base, typename Data>
Pointer<Base, Data>::Pointer() : Base(qor::hash::MurmurThree32::MakeData(qor::type::Name<Pointer>::Value))
{
}

template <typename Base, typename Data>
Pointer<Base, Data>::~Pointer() = default;

template <typename Base, typename Data>
void Pointer<Base, Data>::Set(std::shared_ptr<Data> pointer, qor::hash::MurmurThree32 type)
{
    // A zero hash means that no pointee type has been fixed yet. For example, after a set with
    // type 5, a set with type 7 throws, while another set with type 5 replaces the pointer.
    if (pointeeType_.GetValue() != 0 && pointeeType_ != type)
        throw std::invalid_argument("Cannot set value from pointer of different type");
    if (pointeeType_.GetValue() == 0)
        pointeeType_ = type;
    pointer_ = std::move(pointer);
}

template <typename Base, typename Data>
void Pointer<Base, Data>::Set(Object const& other)
{
    auto const& source = other.As<Pointer>();
    Set(source.pointer_, source.pointeeType_);
}

template <typename Base, typename Data>
bool Pointer<Base, Data>::EqualTo(Object const& other) const
{
    // Equality is identity: two pointers are equal only when they hold the same address, never by
    // comparing the contents.
    return other.Is<Pointer>() && static_cast<Pointer const&>(other).pointer_.get() == pointer_.get();
}

// Only these two specialisations exist, and both are built in this unit.
template class Pointer<Object, void>;
template class Pointer<Object, void const>;

namespace {
Registration<Pointer<Object, void>> const pointerRegistration(registry::Get());
Registration<Pointer<Object, void const>> const constPointerRegistration(registry::Get());
}

} // namespace qor::object
