/*
 * Implements the runtime-typed array object: a vector of shared object pointers guarded by a
 * Required constraint. The constructors that take elements, Append, Prepend, Insert and Set by
 * index all validate the new elements before touching the vector, so a refused element leaves the
 * contents as they were. Set from another object copies each element through the registry, and
 * EqualTo compares element by element. The template is instantiated for Object and registered with
 * the process-wide registry during static initialization.
 */
#include <qor/object/Array.h>

#include "Persist.h"

#include <sstream>
#include <stdexcept>
#include <utility>

namespace qor::object {

namespace {

// Shared by Set, Insert and Pop; for index 5 in a three-element array the message reads "The index
// is out of range: 5 >= 3".
[[noreturn]] void ThrowIndex(unsigned long index, std::size_t size)
{
    std::ostringstream message;
    message << "The index is out of range: " << index << " >= " << size;
    throw std::out_of_range(std::move(message).str());
}

} // namespace

// Tags the base with the hash of this class's type name, the id that Object::Make and the
// persistence code look up in the registry.
template <typename Base>
Array<Base>::Array() : Base(qor::hash::MurmurThree32::MakeData(qor::type::Name<Array>::Value))
{
}

template <typename Base>
Array<Base>::Array(Objects objects) : Array()
{
    // required_ still holds its default value here, so the list is checked against the default
    // constraint, not a caller-chosen one.
    required_.Check(objects);
    objects_ = std::move(objects);
}

template <typename Base>
Array<Base>::Array(Required required, std::initializer_list<std::shared_ptr<Object>> objects) : Array()
{
    // The incoming constraint checks the list before anything is stored, so a refused list throws
    // while the array is still empty.
    required.Check(objects);
    objects_.assign(objects.begin(), objects.end());
    required_ = std::move(required);
}

template <typename Base>
Array<Base>::~Array() = default;

// A single new element is checked as a list of its own, as Insert checks its list.
template <typename Base>
void Array<Base>::CheckOne(std::shared_ptr<Object> const& object) const
{
    std::initializer_list<std::shared_ptr<Object>> const list{object};
    required_.Check(list);
}

template <typename Base>
container::ConstIterator Array<Base>::Begin() const
{
    return container::Begin(objects_);
}

template <typename Base>
container::Iterator Array<Base>::Begin()
{
    return container::Begin(objects_);
}

template <typename Base>
container::ConstIterator Array<Base>::End() const
{
    return {};
}

template <typename Base>
container::Iterator Array<Base>::End()
{
    return {};
}

template <typename Base>
Required const& Array<Base>::GetRequired() const
{
    return required_;
}

template <typename Base>
void Array<Base>::SetRequired(Required required) noexcept
{
    required_ = std::move(required);
}

template <typename Base>
void Array<Base>::Set(Object const& other)
{
    auto const& source = other.As<Array>();
    // Copies are collected in a separate vector and assigned only after every element copied, so a
    // failure part way leaves this array unchanged.
    Objects copies;
    copies.reserve(source.objects_.size());
    for (auto const& element : source.objects_) {
        // Object::Copy makes a new object of the element's registered type and fills it through
        // that type's Set; a null or unregistered element yields null and ends in the throw below.
        auto copy = Object::Copy(std::shared_ptr<Object const>(element));
        if (!copy)
            throw std::runtime_error(std::string("Failed to copy array element '") +
                                     (element ? TypeNameOrUnregistered(element->GetType()) : "[null]"));
        copies.push_back(std::move(copy));
    }
    required_ = source.required_;
    objects_ = std::move(copies);
}

template <typename Base>
bool Array<Base>::EqualTo(Object const& other) const
{
    auto const& that = other.As<Array>();
    if (objects_.size() != that.objects_.size())
        return false;
    for (std::size_t i = 0; i < objects_.size(); ++i) {
        auto const& a = objects_[i];
        auto const& b = that.objects_[i];
        // Pointer identity also covers two null slots; exactly one null is unequal, and otherwise
        // the values decide, so [A, null] equals [A', null] when A->EqualTo(A') holds.
        if (a == b)
            continue;
        if (!a || !b || !a->EqualTo(*b))
            return false;
    }
    return true;
}

template <typename Base>
void Array<Base>::Set(unsigned long index, std::shared_ptr<Object> object)
{
    if (!object)
        throw std::invalid_argument("Cannot set null object pointers in an array");
    auto const& children = required_.GetChildTypes();
    // A constraint with a nonzero type, or with no child constraints, applies to every element; a
    // null type with children is positional, so with two children slot 0 obeys children[0] and
    // index 2 is refused here.
    if (required_.GetType().GetValue() != 0 || children.empty()) {
        required_.Check(std::shared_ptr<Object const>(object));
    } else {
        if (index >= children.size())
            throw std::invalid_argument("Required with null type can only be as large as the number of Required children");
        children[index].Check(std::shared_ptr<Object const>(object));
    }
    // Set only replaces an existing element and never grows the array.
    if (index >= objects_.size())
        ThrowIndex(index, objects_.size());
    objects_[index] = std::move(object);
}

template <typename Base>
void Array<Base>::Append(std::shared_ptr<Object> object)
{
    CheckOne(object);
    objects_.push_back(std::move(object));
}

template <typename Base>
void Array<Base>::Prepend(std::shared_ptr<Object> object)
{
    CheckOne(object);
    objects_.insert(objects_.begin(), std::move(object));
}

template <typename Base>
void Array<Base>::Insert(unsigned long index, std::initializer_list<std::shared_ptr<Object>> objects)
{
    required_.Check(objects);
    // index may equal the size, which appends: with three elements index 3 inserts at the end and
    // index 4 throws.
    if (index > objects_.size())
        ThrowIndex(index, objects_.size());
    objects_.insert(objects_.begin() + static_cast<std::ptrdiff_t>(index), objects.begin(), objects.end());
}

template <typename Base>
std::shared_ptr<Object> Array<Base>::Pop(unsigned long index)
{
    if (index >= objects_.size())
        ThrowIndex(index, objects_.size());
    auto const position = objects_.begin() + static_cast<std::ptrdiff_t>(index);
    // The pointer is moved out before the erase so the caller keeps the object alive; later
    // elements shift down by one.
    auto object = std::move(*position);
    objects_.erase(position);
    return object;
}

// Explicit instantiation emits these members for Object in this library.
template class Array<Object>;

namespace {
// Runs during static initialization, which relies on registry::Get() creating the registry on
// first use.
Registration<Array<Object>> const arrayRegistration(registry::Get());
}

} // namespace qor::object
