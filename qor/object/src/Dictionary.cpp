/*
 * Implements the runtime-typed dictionary: string keys mapped to shared objects, guarded by a
 * Required constraint. Insert checks the value against the constraint and rejects duplicate keys,
 * and Pop removes and returns by key. Set from another object copies every value through the
 * registry and validates the result before swapping it in, and EqualTo matches entries by key. The
 * template is instantiated for Object and registered with the process-wide registry at static
 * initialization.
 */
#include <qor/object/Dictionary.h>

#include "Persist.h"

#include <stdexcept>
#include <utility>

namespace qor::object {

template <typename Base>
Dictionary<Base>::Dictionary() : Dictionary(Objects())
{
}

// Delegates to the three-argument constructor with this class's hashed type name and a default
// constraint.
template <typename Base>
Dictionary<Base>::Dictionary(Objects objects)
    : Dictionary(qor::hash::MurmurThree32::MakeData(qor::type::Name<Dictionary>::Value), Required(), std::move(objects))
{
}

template <typename Base>
Dictionary<Base>::~Dictionary() = default;

template <typename Base>
container::ConstIterator Dictionary<Base>::Begin() const
{
    return container::Begin(objects_);
}

template <typename Base>
container::Iterator Dictionary<Base>::Begin()
{
    return container::Begin(objects_);
}

template <typename Base>
container::ConstIterator Dictionary<Base>::End() const
{
    return container::End(objects_);
}

template <typename Base>
container::Iterator Dictionary<Base>::End()
{
    return container::End(objects_);
}

template <typename Base>
Required const& Dictionary<Base>::GetRequired() const
{
    return required_;
}

template <typename Base>
void Dictionary<Base>::SetRequired(Required required) noexcept
{
    required_ = std::move(required);
}

template <typename Base>
void Dictionary<Base>::Set(Object const& other)
{
    auto const& source = other.As<Dictionary>();
    Objects copies;
    copies.reserve(std::max<std::size_t>(source.objects_.size(), 1));
    // Each value is copied through the registry; a null or unregistered value ends the copy with
    // an error naming its key.
    for (auto const& [key, object] : source.objects_) {
        auto copy = Object::Copy(std::shared_ptr<Object const>(object));
        if (!copy)
            throw std::runtime_error("Failed to copy dictionary element '" + key + "': " +
                                     (object ? TypeNameOrUnregistered(object->GetType()) : "[null]"));
        copies.emplace(key, std::move(copy));
    }
    // Both checks run before anything changes, so a refused copy leaves this
    // dictionary as it was.
    Required required = source.required_;
    required.Check(Objects());
    required.Check(copies);
    required_ = std::move(required);
    objects_ = std::move(copies);
}

template <typename Base>
bool Dictionary<Base>::EqualTo(Object const& other) const
{
    auto const& that = other.As<Dictionary>();
    if (objects_.size() != that.objects_.size())
        return false;
    // Sizes are equal and keys are unique, so finding every key of this dictionary in the other
    // proves the key sets are the same.
    for (auto const& [key, object] : objects_) {
        auto const found = that.objects_.find(key);
        if (found == that.objects_.end())
            return false;
        auto const& theirs = found->second;
        if (object == theirs)
            continue;
        if (!object || !theirs || !object->EqualTo(*theirs))
            return false;
    }
    return true;
}

template <typename Base>
void Dictionary<Base>::Insert(std::string key, std::shared_ptr<Object> object)
{
    // The constraint is checked before the duplicate test, so a value it refuses throws even when
    // the key is already present.
    required_.Check(std::shared_ptr<Object const>(object));
    // A duplicate key throws and leaves the existing entry in place.
    if (objects_.contains(key))
        throw std::logic_error("The key has already been inserted into the dictionary");
    objects_.emplace(std::move(key), std::move(object));
}

template <typename Base>
std::shared_ptr<Object> Dictionary<Base>::Pop(std::string const& key)
{
    auto const found = objects_.find(key);
    if (found == objects_.end())
        throw std::out_of_range("Key was not found in the dictionary: " + key);
    // Moved out before the erase so the caller keeps the object alive.
    auto object = std::move(found->second);
    objects_.erase(found);
    return object;
}

template class Dictionary<Object>;

namespace {
Registration<Dictionary<Object>> const dictionaryRegistration(registry::Get());
}

} // namespace qor::object
