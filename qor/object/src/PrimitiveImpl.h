// Member definitions of the scalar template, instantiated once per held type
// in that type's own source file.
#pragma once

#include "Persist.h"

#include <type_traits>
#include <utility>

namespace qor::object {

template <typename T, typename Base>
Primitive<T, Base>::~Primitive() = default;

template <typename T, typename Base>
void Primitive<T, Base>::Set(T newValue)
{
    value = std::move(newValue);
}

template <typename T, typename Base>
void Primitive<T, Base>::Set(Object const& other)
{
    if constexpr (!std::is_same_v<T, std::string>) {
        if (other.Is<String>()) {
            Set(Parse<T>(other.As<String>().value));
            return;
        }
    }
    Set(T(other.As<Primitive>().value));
}

template <typename T, typename Base>
bool Primitive<T, Base>::EqualTo(Object const& other) const
{
    return other.Is<Primitive>() && static_cast<Primitive const&>(other).value == value;
}

} // namespace qor::object

#define QOR_OBJECT_CONCAT_(a, b) a##b
#define QOR_OBJECT_CONCAT(a, b) QOR_OBJECT_CONCAT_(a, b)

// Instantiates the scalar class for T and registers it under its name. The
// registration's name is unique, so that several value classes may share a
// unit (a unity build).
#define QOR_OBJECT_PRIMITIVE(T)                                                                 \
    namespace qor::object {                                                                     \
    template class Primitive<T, Object>;                                                        \
    namespace {                                                                                 \
    Registration<Primitive<T, Object>> const QOR_OBJECT_CONCAT(registration, __COUNTER__)(     \
        registry::Get());                                                                       \
    }                                                                                           \
    }
