/*
 * Describes a tree of type requirements: a type hash plus child requirements for the elements of
 * containers, which is checked against objects and used to make them. Check compares an object's
 * type and, when children exist, compares its own requirement with the first child or with the
 * whole child list. Make builds an object through Object::Make and hands an Array or Dictionary
 * its single child requirement. A zero type hash means that nothing is required.
 */
#include <qor/object/Required.h>

#include <qor/object/Array.h>
#include <qor/object/Dictionary.h>
#include <qor/object/Object.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace qor::object {

Required::Required(qor::hash::MurmurThree32 type) noexcept : type_(type) {}

// The type defaults to the zero hash, which Check treats as no requirement; the delegated
// constructor validates the children.
Required::Required(std::vector<Required> childTypes) : Required(qor::hash::MurmurThree32(), std::move(childTypes)) {}

Required::Required(std::initializer_list<Required> childTypes)
    : Required(qor::hash::MurmurThree32(), std::vector<Required>(childTypes))
{
}

Required::Required(qor::hash::MurmurThree32 type, std::vector<Required> childTypes)
    : type_(type), childTypes_(std::move(childTypes))
{
    Validate();
}

Required::Required(qor::hash::MurmurThree32 type, const_iterator const& first, const_iterator const& last)
    : type_(type), childTypes_(first, last)
{
}

Required::Required(const_iterator const& first, const_iterator const& last) : childTypes_(first, last) {}

Required::Required(Required const& other) = default;

// The moved-from children are cleared, so the source is left with an empty child list.
Required::Required(Required&& other) noexcept : type_(other.type_), childTypes_(std::move(other.childTypes_))
{
    other.childTypes_.clear();
}

Required::~Required() = default;

// Taking the argument by value makes the copy or the move happen at the call, so the swap itself
// cannot throw.
Required& Required::operator=(Required other) noexcept
{
    swap(*this, other);
    return *this;
}

void swap(Required& a, Required& b) noexcept
{
    a.childTypes_.swap(b.childTypes_);
    swap(a.type_, b.type_);
}

bool Required::operator==(Required const& other) const noexcept
{
    return type_ == other.type_ && childTypes_ == other.childTypes_;
}

void Required::Validate() const
{
    // Any child that converts to false makes the whole list invalid.
    if (std::any_of(childTypes_.begin(), childTypes_.end(), [](Required const& child) { return !child; }))
        throw std::invalid_argument("Cannot have empty required types");
}

void Required::Check(Object const& object) const
{
    if (type_.GetValue() == 0)
        return;
    if (object.GetType() != type_) {
        std::ostringstream message;
        message << "The object '" << TypeNameOrUnregistered(object.GetType()) << "' did not match the required type '"
                << TypeNameOrUnregistered(type_) << "'";
        throw std::invalid_argument(std::move(message).str());
    }
    if (childTypes_.empty())
        return;
    Required const& own = object.GetRequired();
    // If the object's own requirement names a type, it must equal the first child. Otherwise it is
    // compared with an untyped requirement built from all the children; for example, children {A,
    // B} are compared as an untyped requirement holding A and B.
    Required const expected = own.GetType().GetValue() != 0 ? childTypes_.front() : Required(childTypes_);
    if (own != expected) {
        std::ostringstream message;
        message << "The object '" << TypeNameOrUnregistered(object.GetType()) << "' specifies a required of: " << own
                << " which does not match the parents required: " << expected;
        throw std::invalid_argument(std::move(message).str());
    }
}

void Required::Check(std::shared_ptr<Object const> const& object) const
{
    if (!object)
        throw std::invalid_argument("Must provide a non-null object pointer");
    Check(*object);
}

std::shared_ptr<Object> Required::Make() const
{
    if (type_.GetValue() == 0)
        return nullptr;
    auto object = Object::Make(type_);
    // Only a single child requirement is passed down; with none or several, the object is returned
    // as made.
    if (!object || childTypes_.size() != 1)
        return object;
    if (object->Is<Array<Object>>()) {
        auto& array = object->As<Array<Object>>();
        Required child = childTypes_.front();
        // Existing elements are checked before the requirement is set, so contents that violate it
        // make Make throw.
        if (!array.GetObjects().empty())
            child.Check(array.GetObjects());
        array.SetRequired(std::move(child));
    } else if (object->Is<Dictionary<Object>>()) {
        auto& dictionary = object->As<Dictionary<Object>>();
        Required child = childTypes_.front();
        child.Check(dictionary.GetObjects());
        dictionary.SetRequired(std::move(child));
    }
    return object;
}

std::ostream& operator<<(std::ostream& out, Required const& required)
{
    // The output is JSON-like text. The type prints as its registered name, or as the raw hash
    // when it is not registered.
    out << "{\"types\":[";
    bool first = true;
    for (auto const& child : required.GetChildTypes()) {
        if (!first)
            out << ',';
        first = false;
        out << child;
    }
    out << "], \"type\":";
    if (char const* name = Object::TypeName(required.GetType()))
        out << name;
    else
        out << required.GetType();
    return out << '}';
}

} // namespace qor::object
