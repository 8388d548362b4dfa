/*
 * Implements the enum object, which pairs an enum type id with a 64-bit value; copying takes both
 * fields and equality needs both to match. It is instantiated for Object and registered with the
 * process-wide registry at static initialization.
 */
#include <qor/object/Enum.h>

#include "Persist.h"

namespace qor::object {

// Defaults to a default-constructed enum type id and value 0.
template <typename Base>
Enum<Base>::Enum() : Enum(qor::hash::MurmurThree32(), 0)
{
}

template <typename Base>
Enum<Base>::Enum(qor::hash::MurmurThree32 enumType, std::uint64_t value)
    : Base(qor::hash::MurmurThree32::MakeData(qor::type::Name<Enum>::Value)), enumType_(enumType), value_(value)
{
}

template <typename Base>
Enum<Base>::~Enum() = default;

template <typename Base>
void Enum<Base>::Set(Object const& other)
{
    auto const& source = other.As<Enum>();
    enumType_ = source.enumType_;
    value_ = source.value_;
}

template <typename Base>
bool Enum<Base>::EqualTo(Object const& other) const
{
    // A non-Enum object compares unequal here instead of reaching a cast.
    if (!other.Is<Enum>())
        return false;
    auto const& that = static_cast<Enum const&>(other);
    return enumType_ == that.enumType_ && value_ == that.value_;
}

template class Enum<Object>;

namespace {
Registration<Enum<Object>> const enumRegistration(registry::Get());
}

} // namespace qor::object
